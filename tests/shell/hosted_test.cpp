// The tutor embedded in a page: the status button's states and colours, the
// lessons fetched from the host's code base and document base (file and
// http), names confined to their base, and servers that fail or stall.
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <filesystem>
#include <set>

#include "platform/applet.h"
#include "platform/host.h"
#include "shell/loadframe.h"
#include "tests/shell/tutorfixture.h"
#include "tests/support/loopback_server.h"
#include "tests/support/tempfolder.h"

namespace fs = std::filesystem;
using korvane::TextButton;
using pelorintest::LoopbackServer;
using platform::Color;
using platform::FetchLimits;
using platform::Url;

namespace tutortest {
namespace {

const Color kFace(202, 178, 154);
const Color kText(68, 44, 20);
const Color kInactiveText(138, 114, 90);

// The segments of a request path as a server reads them, escapes decoded.
std::vector<std::string> decodedSegments(const std::string& path) {
    std::vector<std::string> segments;
    std::string current;
    auto hex = [](char c) { return std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : (std::tolower(c) - 'a' + 10); };
    for (std::size_t i = 1; i <= path.size(); ++i) {
        if (i == path.size() || path[i] == '/') {
            segments.push_back(current);
            current.clear();
        } else if (path[i] == '%' && i + 2 < path.size() && std::isxdigit(static_cast<unsigned char>(path[i + 1])) &&
                   std::isxdigit(static_cast<unsigned char>(path[i + 2]))) {
            current += char(hex(path[i + 1]) * 16 + hex(path[i + 2]));
            i += 2;
        } else {
            current += path[i];
        }
    }
    return segments;
}

std::string fileUrl(const fs::path& folder) { return "file://" + fs::absolute(folder).string() + "/"; }

// What the screen showed, frame by frame: which window, and the status
// button's text and activity at that moment.
struct Shown {
    const platform::Window* window;
    std::string status;
    bool active;
    // For frames of the page: pixels of the status button's active and
    // inactive text colours.
    int activeInk = 0;
    int inactiveInk = 0;
};

// A page that embeds the Pelorin panel. The tests run in an empty folder, so
// anything the tutor shows came through the host. The tutor fixture's input
// helpers are used; its stand-alone start is not.
class HostedTest : public TutorTest {
protected:
    void SetUp() override {
        startDir = fs::current_path();
        fs::current_path(emptyDir.path());
        clock = std::make_shared<SteppedClock>();
        platform::setClock(clock);
        ASSERT_TRUE(platform::Toolkit::start(platform::Toolkit::Display::Headless));
        tk().setPresentHook([this](const platform::Window& w, const platform::Surface& shown) {
            TextButton* s = Pelorin::statusButton;
            Shown f{&w, s != nullptr ? s->getText() : std::string(), s != nullptr && s->isActive()};
            if (&w == page.get()) {
                f.activeInk = countPixels(shown, kText);
                f.inactiveInk = countPixels(shown, kInactiveText);
            }
            frames.push_back(f);
        });
    }

    void TearDown() override {
        if (Pelorin::tutorFrame != nullptr) {
            for (VocabPanel* drill : {tutor().getDeter(), tutor().getPhon(), tutor().getVocab(), tutor().getLiter()}) {
                waitFor([drill] { return !drill->isShowingResponse(); }, 5000);
            }
        }
        // The main menu's hand-over threads finish on the event thread.
        settle();
        if (Pelorin::loadFrame != nullptr || Pelorin::tutorFrame != nullptr) {
            waitFor([] { return Pelorin::loadFrame == nullptr; }, 30000);
            Pelorin::closeAll();
        }
        page.reset();
        tk().setPresentHook(nullptr);
        tk().flush();
        platform::Toolkit::stop();
        platform::setClock(nullptr);
        fs::current_path(startDir);
    }

    // Makes the page with the panel at 200 x 60 and calls init, as a host does.
    void embed(const std::string& codeBase, const std::string& documentBase, FetchLimits limits = {}) {
        const std::optional<Url> code = Url::parse(codeBase);
        const std::optional<Url> document = Url::parse(documentBase);
        ASSERT_TRUE(code && document) << codeBase << " " << documentBase;
        page = std::make_unique<platform::Frame>("page");
        page->reshape(0, 0, 200, 60);
        applet = page->add(std::make_unique<Pelorin>());
        applet->reshape(0, 0, 200, 60);
        applet->setHostServices(std::make_shared<platform::HostServices>(*code, *document, limits));
        applet->init();
        page->show();
        tk().flush();
    }

    // Presses the status button and waits until the tutor reports itself running.
    void startTutor() {
        ASSERT_EQ(status()->getText(), TutorWindow::START_TEXT);
        click(status());
        ASSERT_TRUE(waitFor([] { return Pelorin::statusButton->getText() == TutorWindow::RUNNING_TEXT; }, 30000))
            << "still " << status()->getText();
        tk().flush();
    }

    static TextButton* status() { return Pelorin::statusButton; }

    // A press and release in the middle of the component that serves nothing
    // more of the event loop than the input itself.
    static void press(platform::Component* c) {
        clock->advance(1000);
        platform::Window* w = c->getWindow();
        const platform::Point at = c->locationInWindow();
        const int x = at.x + c->getWidth() / 2;
        const int y = at.y + c->getHeight() / 2;
        tk().mouseMove(*w, x, y);
        tk().mousePress(*w, x, y);
        tk().mouseRelease(*w, x, y);
    }

    // Serves the event thread until ready() holds or the time, on the real
    // clock (the fixture's clock only moves when a test moves it), runs out.
    static bool waitFor(const std::function<bool()>& ready, int millis = 30000) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(millis);
        tk().runUntil([&] { return ready() || std::chrono::steady_clock::now() >= deadline; });
        return ready();
    }
    // Lets the threads that hand work to the event thread finish it (the main
    // menu's hand-over to the status button).
    static void settle() { waitFor([] { return false; }, 100); }
    // Lets the last frames settle, closes the tutor and the page, so that a
    // table's next row starts afresh.
    void endPage() {
        settle();
        Pelorin::closeAll();
        page.reset();
        frames.clear();
    }

    // How many pixels of the page show this colour, give or take the little
    // that smoothed text never quite reaches; by default inside the button's
    // bevel, whose lower edge has the inactive text's colour.
    int pagePixels(Color c, int inset = 4) const { return countPixels(tk().screenPixels(*page), c, inset); }
    static int countPixels(const platform::Surface& s, Color c, int inset = 4) { return countPixels(&s, c, inset); }
    static int countPixels(const platform::Surface* s, Color c, int inset = 4) {
        auto near = [c](Color p) {
            return std::abs(p.getRed() - c.getRed()) <= 4 && std::abs(p.getGreen() - c.getGreen()) <= 4 &&
                   std::abs(p.getBlue() - c.getBlue()) <= 4;
        };
        int n = 0;
        for (int y = inset; s != nullptr && y < s->height() - inset; ++y) {
            for (int x = inset; x < s->width() - inset; ++x) n += near(Color::fromArgb(s->pixel(x, y)));
        }
        return n;
    }

    std::unique_ptr<platform::Frame> page;
    Pelorin* applet = nullptr;  // a child of the page
    std::vector<Shown> frames;
    pelorintest::TempFolder emptyDir{"pelorin-hosted"};

private:
    fs::path startDir;
};

TEST_F(HostedTest, InitShowsTheStartButtonFillingThePanel) {
    embed(fileUrl(lessonFolder("tutor")), fileUrl(lessonFolder("tutor")));
    ASSERT_EQ(Pelorin::thisApplet, applet);
    ASSERT_NE(status(), nullptr);
    EXPECT_EQ(status()->getParent(), applet);
    EXPECT_EQ(status()->getText(), TutorWindow::START_TEXT);
    EXPECT_TRUE(status()->isActive());
    EXPECT_EQ(status()->getBounds(), platform::Rectangle(0, 0, 200, 60));
    EXPECT_EQ(applet->getBackground(), Color(214, 191, 167));

    EXPECT_EQ(status()->getFaceColor(), kFace);
    EXPECT_EQ(status()->getTextColor(), kText);
    EXPECT_EQ(status()->getTopColor(), Color(255, 242, 218));
    EXPECT_EQ(status()->getBottomColor(), Color(138, 114, 90));
    // Nothing is loaded before the press.
    EXPECT_EQ(Pelorin::loadFrame, nullptr);
    EXPECT_EQ(Pelorin::tutorFrame, nullptr);

    // On the screen: face, text, and the bevel's light top-left edge.
    EXPECT_GT(pagePixels(kFace), 200 * 60 / 2);
    EXPECT_GT(pagePixels(kText), 0);
    EXPECT_GT(pagePixels(Color(255, 242, 218), 0), 0);
}

// The whole life of the status button: start, loading, running, closed from
// a drill screen or with Exit, shown again.
TEST_F(HostedTest, StatusButtonFollowsTheTutor) {
    embed(fileUrl(lessonFolder("tutor")), fileUrl(lessonFolder("tutor")));
    // The press is injected without serving the event loop afterwards: the
    // small local pack loads so fast that the tutor could otherwise be up
    // before the first look.
    press(status());
    EXPECT_EQ(status()->getText(), TutorWindow::LOADING_TEXT);
    EXPECT_FALSE(status()->isActive());
    EXPECT_EQ(status()->getTextColor(), kInactiveText);
    // A press on the inactive button starts nothing more.
    press(status());

    ASSERT_TRUE(waitFor([] { return status()->getText() == TutorWindow::RUNNING_TEXT; }, 30000));
    tk().flush();
    EXPECT_TRUE(status()->isActive());
    EXPECT_EQ(status()->getTextColor(), kText);
    EXPECT_GT(pagePixels(kText), 0);
    ASSERT_NE(Pelorin::tutorFrame, nullptr);
    EXPECT_TRUE(tutor().isVisible());
    EXPECT_EQ(tutor().getCurrentPanel(), tutor().getMain());

    // The button said "Loading" until the main window had been on the screen,
    // and only one loading window ever showed.
    std::set<const platform::Window*> loadingWindows;
    std::size_t firstMenu = frames.size(), firstRunning = frames.size();
    for (std::size_t i = 0; i < frames.size(); ++i) {
        const Shown& f = frames[i];
        if (f.window == &tutor() && firstMenu == frames.size()) firstMenu = i;
        if (f.window == page.get() && f.status == TutorWindow::RUNNING_TEXT && firstRunning == frames.size()) firstRunning = i;
        if (f.window != page.get() && f.window != &tutor()) {
            loadingWindows.insert(f.window);
            EXPECT_EQ(f.status, TutorWindow::LOADING_TEXT) << "frame " << i;
            EXPECT_FALSE(f.active) << "frame " << i;
        }
    }
    ASSERT_LT(firstMenu, frames.size());
    ASSERT_LT(firstRunning, frames.size());
    EXPECT_LT(firstMenu, firstRunning);
    EXPECT_EQ(loadingWindows.size(), 1u);
    // The page showed "Loading" in the inactive colour, and no active text,
    // until the tutor was running.
    bool loadingShown = false;
    for (std::size_t i = 0; i < firstRunning; ++i) {
        const Shown& f = frames[i];
        if (f.window != page.get() || f.status != TutorWindow::LOADING_TEXT) continue;
        loadingShown = true;
        EXPECT_GT(f.inactiveInk, 0) << "frame " << i;
        EXPECT_EQ(f.activeInk, 0) << "frame " << i;
    }
    EXPECT_TRUE(loadingShown);

    // The lessons came from the host, not from the (empty) working folder.
    EXPECT_EQ(Pelorin::numGlyphs, 3);
    EXPECT_GT(Pelorin::theVocabulary->getNumStored(), 0);
    EXPECT_TRUE(Pelorin::theImages[std::size_t(Pelorin::numGlyphs + Pelorin::MAIN_BACK_POS)]->isLoaded(nullptr));

    TutorFrame* const window = Pelorin::tutorFrame;
    const struct {
        const char* how;
        std::function<void()> close;
    } closings[] = {
        {"close box on a drill",
         [] {
             click(tutor().getMain()->getDrillButton(TutorWindow::VOCAB_PANEL));
             ASSERT_EQ(tutor().getCurrentPanel(), tutor().getVocab());
             tk().closeRequest(tutor());
             tk().flush();
         }},
        {"Exit on the main menu", [] { click(tutor().getMain()->getCloseButton()); }},
    };
    for (const auto& c : closings) {
        SCOPED_TRACE(c.how);
        c.close();
        EXPECT_FALSE(window->isVisible());
        EXPECT_EQ(window->getCurrentPanel(), window->getMain());
        EXPECT_EQ(status()->getText(), TutorWindow::REDISPLAY_TEXT);
        EXPECT_TRUE(status()->isActive());

        click(status());
        EXPECT_EQ(Pelorin::tutorFrame, window);
        EXPECT_TRUE(window->isVisible());
        EXPECT_EQ(window->getCurrentPanel(), window->getMain());
        EXPECT_TRUE(window->getMain()->isVisible());
        EXPECT_EQ(tk().activeWindow(), window);
        EXPECT_EQ(status()->getText(), TutorWindow::RUNNING_TEXT);
        EXPECT_TRUE(status()->isActive());
    }
}

TEST_F(HostedTest, PressWhileRunningBringsTheWindowForward) {
    embed(fileUrl(lessonFolder("tutor")), fileUrl(lessonFolder("tutor")));
    startTutor();
    tk().activate(*page);
    tk().flush();
    ASSERT_EQ(tk().activeWindow(), page.get());

    click(status());
    EXPECT_EQ(tk().activeWindow(), &tutor());
    EXPECT_TRUE(tutor().isVisible());
    EXPECT_EQ(status()->getText(), TutorWindow::RUNNING_TEXT);
}

// Text files come from the code base, pictures from the document base.
TEST_F(HostedTest, TextFromTheCodeBasePicturesFromTheDocumentBase) {
    const std::string tutorBase = fileUrl(lessonFolder("tutor"));
    const std::string empty = fileUrl(emptyDir.path());
    const struct {
        std::string code, document;
        int glyphs;
        bool words, pictures;
    } cases[] = {
        {tutorBase, empty, 3, true, false},
        {empty, tutorBase, 0, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("code " + c.code + ", document " + c.document);
        embed(c.code, c.document);
        startTutor();
        EXPECT_EQ(Pelorin::numGlyphs, c.glyphs);
        EXPECT_EQ(Pelorin::theVocabulary->getNumStored() > 0, c.words);
        EXPECT_EQ(Pelorin::theIntroduction->lines().empty(), !c.words);
        ASSERT_EQ(Pelorin::theImages.size(), std::size_t(c.glyphs + Pelorin::NUM_FIXED_IMAGES));
        for (const auto& image : Pelorin::theImages) {
            EXPECT_EQ(image->isLoaded(nullptr), c.pictures) << image->getImage()->name();
        }
        endPage();
    }
}

// Over HTTP the whole pack loads, and every request stays in the pack's folder.
TEST_F(HostedTest, LoadsOverHttpInsideThePackFolder) {
    LoopbackServer server;
    ASSERT_NE(server.port(), 0);
    server.putFolder(lessonFolder("tutor"), "/pack/");
    embed(server.url("/pack/index.html"), server.url("/pack/index.html"));
    startTutor();
    EXPECT_EQ(Pelorin::numGlyphs, 3);
    EXPECT_GT(Pelorin::theVocabulary->getNumStored(), 0);
    EXPECT_GT(Pelorin::thePhonetics->getNumStored(), 0);
    for (const auto& image : Pelorin::theImages) EXPECT_TRUE(image->isLoaded(nullptr)) << image->getImage()->name();
    const std::vector<std::string> asked = server.requests();
    EXPECT_NE(std::find(asked.begin(), asked.end(), "/pack/glyphs/round.gif"), asked.end());
    for (const std::string& path : asked) EXPECT_EQ(path.rfind("/pack/", 0), 0u) << path;
}

// Names that would leave the base are neither fetched nor read: not text, not
// pictures, not on this server nor another.
TEST_F(HostedTest, NamesStayInsideTheirBase) {
    LoopbackServer server, other;
    ASSERT_NE(server.port(), 0);
    ASSERT_NE(other.port(), 0);
    for (const std::string path : {"/secret.txt", "/pack/secret.txt", "/x/secret.txt"}) {
        server.put(path, "secret\n");
        other.put(path, "secret\n");
    }
    server.put("/pack/inside.txt", "inside\n");
    embed(server.url("/pack/index.html"), server.url("/pack/index.html"));

    const std::string here = "127.0.0.1:" + std::to_string(server.port());
    const std::string there = "127.0.0.1:" + std::to_string(other.port());
    const std::vector<std::string> names = {
        "../secret.txt",
        "../../secret.txt",
        "glyphs/../../secret.txt",
        "../pack/secret.txt",
        "/secret.txt",
        "//" + here + "/secret.txt",
        "//" + there + "/pack/secret.txt",
        "http://" + here + "/secret.txt",
        "http://" + there + "/pack/secret.txt",
        "HTTP://" + there + "/pack/secret.txt",
        "file:///etc/passwd",
        "%2e%2e/secret.txt",
        ".%2E/secret.txt",
        "..%2fsecret.txt",
        "%2fsecret.txt",
        "..\\secret.txt",
        "inside.txt?../../secret.txt",
        "inside.txt#/../secret.txt",
        "x/%2e%2e%2f%2e%2e%2fsecret.txt",
    };
    for (const std::string& name : names) {
        EXPECT_FALSE(platform::openContentText(applet, name).has_value()) << name;
        std::shared_ptr<platform::Image> image = platform::contentImage(applet, name);
        EXPECT_TRUE(image->waitUntilDone() & platform::ImageObserver::ERROR) << name;
    }
    // An escape in a name is part of the file's name: what reaches the server
    // stays in the pack's folder even after the server decodes it.
    EXPECT_TRUE(other.requests().empty());
    for (const std::string& path : server.requests()) {
        EXPECT_EQ(path.rfind("/pack/", 0), 0u) << path;
        for (const std::string& segment : decodedSegments(path)) {
            EXPECT_TRUE(segment != ".." && segment != "." && segment.find('/') == std::string::npos) << path;
        }
    }
    // The same server does serve what lies inside the base.
    std::optional<platform::LineReader> inside = platform::openContentText(applet, "inside.txt");
    ASSERT_TRUE(inside.has_value());
    std::string line;
    ASSERT_TRUE(inside->readLine(line));
    EXPECT_EQ(line, "inside");
}

// A drill file the server will not give, or gives never, makes that drill
// empty; the rest of the tutor works and the window never stops answering.
TEST_F(HostedTest, FailingOrStallingDrillFileGivesAnEmptyDrill) {
    FetchLimits quick;
    quick.connectTimeoutMs = 1000;
    quick.totalTimeoutMs = 1500;
    quick.lowSpeedTimeSec = 1;
    for (const bool stall : {false, true}) {
        SCOPED_TRACE(stall ? "stalled" : "missing");
        LoopbackServer server;
        ASSERT_NE(server.port(), 0);
        server.putFolder(lessonFolder("tutor"), "/pack/");
        if (stall) {
            server.stall("/pack/vocabulary.txt");
        } else {
            server.remove("/pack/vocabulary.txt");
        }
        embed(server.url("/pack/"), server.url("/pack/"), quick);
        click(status());
        if (stall) {
            // While the server holds the request the event thread keeps serving.
            ASSERT_TRUE(waitFor([&server] { return server.stalledNow() > 0; }, 20000));
            ASSERT_NE(Pelorin::loadFrame, nullptr);
            tk().flush();
            EXPECT_EQ(Pelorin::loadFrame->getLoadingText()->getText(), "Loading Vocabulary");
            EXPECT_EQ(status()->getText(), TutorWindow::LOADING_TEXT);
        }
        ASSERT_TRUE(waitFor([] { return status()->getText() == TutorWindow::RUNNING_TEXT; }, 30000));
        tk().flush();
        EXPECT_EQ(Pelorin::theVocabulary->getNumStored(), 0);
        EXPECT_GT(Pelorin::thePhonetics->getNumStored(), 0);
        EXPECT_GT(Pelorin::theDeterminants->getNumStored(), 0);
        EXPECT_EQ(Pelorin::numGlyphs, 3);

        click(tutor().getMain()->getDrillButton(TutorWindow::VOCAB_PANEL));
        EXPECT_EQ(tutor().getCurrentPanel(), tutor().getVocab());
        click(tutor().getVocab()->getMainButton());
        click(tutor().getMain()->getDrillButton(TutorWindow::PHON_PANEL));
        EXPECT_EQ(tutor().getCurrentPanel(), tutor().getPhon());
        EXPECT_GE(tutor().getPhon()->getDisplayedWord(), 0);

        endPage();
    }
}

// Pictures that never come cost a bounded time in all, not the longest wait
// for one file once for every picture: after three of them have run out of
// time the rest have half that wait more together, and what arrives within
// it is kept. The progress still names each picture in turn.
TEST_F(HostedTest, PicturesThatNeverComeCostABoundedTimeInAll) {
    FetchLimits quick;
    quick.connectTimeoutMs = 1000;
    quick.totalTimeoutMs = 2000;
    quick.lowSpeedTimeSec = 2;
    const std::vector<std::string> fixed(Pelorin::FIXED_IMAGE_FILES.begin(), Pelorin::FIXED_IMAGE_FILES.end());
    const struct {
        const char* what;
        std::vector<std::string> stalled;  // under /pack/
        int loadedAtLeast;                 // of the 18 pictures in the registry
        int loadedAtMost;
    } cases[] = {
        // Two stalls are not yet three strikes: everything else loads.
        {"two glyphs stall", {"glyphs/tall.gif", "glyphs/flat.gif"}, 16, 16},
        // Three strikes, then the fifteen fixed pictures arrive within the grace.
        {"every glyph stalls", {"glyphs/tall.gif", "glyphs/flat.gif", "glyphs/round.gif"}, 15, 15},
        // Every picture stalls: three waits and the grace, not eighteen waits.
        {"every picture stalls", [&] {
             std::vector<std::string> all{"glyphs/tall.gif", "glyphs/flat.gif", "glyphs/round.gif"};
             all.insert(all.end(), fixed.begin(), fixed.end());
             return all;
         }(), 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        LoopbackServer server;
        ASSERT_NE(server.port(), 0);
        server.putFolder(lessonFolder("tutor"), "/pack/");
        for (const std::string& name : c.stalled) server.stall("/pack/" + name);
        embed(server.url("/pack/"), server.url("/pack/"), quick);
        const auto began = std::chrono::steady_clock::now();
        click(status());
        ASSERT_TRUE(waitFor([] { return status()->getText() == TutorWindow::RUNNING_TEXT; }, 60000));
        const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
        // Without the bound, 18 pictures at 2 s each.
        EXPECT_LT(took, 3 * 2.0 + 1.0 + 3.0) << "took " << took << " s";
        int loaded = 0;
        for (const auto& image : Pelorin::theImages) loaded += image->isLoaded(nullptr) ? 1 : 0;
        EXPECT_GE(loaded, c.loadedAtLeast);
        EXPECT_LE(loaded, c.loadedAtMost);
        EXPECT_EQ(Pelorin::theImages.size(), 18u);
        // Once the time is spent the rest is not asked for: the icon, three
        // strikes and the one picture that had the grace.
        int pictureRequests = 0;
        std::string asked;
        for (const std::string& path : server.requests()) {
            pictureRequests += path.size() > 4 && (path.ends_with(".gif") || path.ends_with(".jpg"));
            asked += " " + path;
        }
        if (c.loadedAtMost == 0) {
            EXPECT_LE(pictureRequests, 5) << "asked for:" << asked;
        }
        EXPECT_GT(Pelorin::theVocabulary->getNumStored(), 0);
        endPage();
    }
}

// A server that holds every request, the pack's and every lesson file's:
// the loading ends at its bound in all, and what would be asked for after it
// is not asked for; the tutor runs, empty.
TEST_F(HostedTest, AServerThatHoldsEveryFileCostsTheLoadingsBoundInAll) {
    FetchLimits quick;
    quick.connectTimeoutMs = 1000;
    quick.totalTimeoutMs = 2000;
    quick.lowSpeedTimeSec = 2;
    quick.loadTimeoutMs = 3000;
    LoopbackServer server;
    ASSERT_NE(server.port(), 0);
    server.stall("/pack/lessons.tar");
    for (const auto& entry : fs::recursive_directory_iterator(lessonFolder("tutor"))) {
        if (entry.is_regular_file()) {
            server.stall("/pack/" + fs::relative(entry.path(), lessonFolder("tutor")).generic_string());
        }
    }
    embed(server.url("/pack/"), server.url("/pack/"), quick);
    click(status());
    ASSERT_TRUE(waitFor([] { return status()->getText() == TutorWindow::RUNNING_TEXT; }, 60000));
    // The pack's wait and the icon's take the loading's time: the glyph list
    // has at most what is left of it, and nothing after it is asked for.
    const std::vector<std::string> asked = server.requests();
    const std::set<std::string> allowed{"/pack/lessons.tar", "/pack/" + std::string(Pelorin::ICON_FILE),
                                        "/pack/" + std::string(Pelorin::GLYPH_LIST_FILE)};
    for (const std::string& path : asked) EXPECT_TRUE(allowed.count(path) != 0) << path << " was asked for";
    EXPECT_EQ(std::count(asked.begin(), asked.end(), "/pack/lessons.tar"), 1);
    EXPECT_EQ(Pelorin::numGlyphs, 0);
    EXPECT_EQ(Pelorin::theVocabulary->getNumStored(), 0);
    endPage();
}

// Enter held on the status button right after Start: 50 repeats do not hold
// the event thread 200 ms each, and the tutor comes up as quickly as without.
TEST_F(HostedTest, HeldEnterDuringLoadingDoesNotDelayTheTutor) {
    LoopbackServer server;
    ASSERT_NE(server.port(), 0);
    server.putFolder(lessonFolder("tutor"), "/pack/");
    embed(server.url("/pack/"), server.url("/pack/"));
    status()->requestFocus();
    tk().flush();
    const auto began = std::chrono::steady_clock::now();
    click(status());
    for (int i = 0; i < 50; ++i) platform::Toolkit::invokeLater([this] { tk().keyPress(*page, platform::Event::ENTER); });
    ASSERT_TRUE(waitFor([] { return status()->getText() == TutorWindow::RUNNING_TEXT; }, 30000));
    tk().keyRelease(*page, platform::Event::ENTER);
    EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(4));
}

}  // namespace
}  // namespace tutortest
