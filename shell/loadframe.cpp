#include "shell/loadframe.h"

#include "korvane/layout.h"
#include "platform/applet.h"
#include "platform/font.h"
#include "platform/threads.h"
#include "platform/toolkit.h"
#include "shell/pelorin.h"

namespace {
constexpr std::int64_t kPollMillis = 50;
}  // namespace

LoadFrame::LoadFrame(const std::string& title, ProgressListener onProgress)
    : platform::Frame(title), progressListener(std::move(onProgress)) {
    const platform::Color ground(202, 178, 154);
    setLayout(std::make_unique<korvane::PortionLayout>());
    setBackground(ground);
    reshape(200, 150, 300, 120);

    auto text = std::make_unique<korvane::BackLabel>(IMAGES_TEXT,
                                                     korvane::BackLabel::CENTER | korvane::BackLabel::VCENTER);
    text->setFont(platform::Font("Dialog", platform::Font::BOLD, 14));
    text->setForeground(platform::Color(68, 44, 20));
    text->setBackground(ground);
    loadingText = add("0% 0% 100% 100%", std::move(text));

    loadThread = std::make_unique<platform::Thread>(this);
    loadThread->start();
}

LoadFrame::~LoadFrame() {
    // The loading thread uses this window until it has opened the main window.
    if (loadThread) loadThread->join();
}

bool LoadFrame::handleEvent(platform::Event& e) {
    if (e.id == platform::Event::WINDOW_DESTROY && Pelorin::thisApplet == nullptr) platform::exitProcess(0);
    return true;
}

void LoadFrame::setText(const std::string& text) {
    platform::Toolkit::invokeLater([this, text] {
        loadingText->setText(text);
        if (progressListener) progressListener(text);
    });
}

void LoadFrame::waitForImage(korvane::LoadImage& image) {
    // The pause ends early when the picture arrives: the loader wakes this
    // thread directly, so a pack of a few hundred small pictures takes a
    // fraction of a second rather than 50 ms a picture. A picture that cannot
    // be read will never be complete: its failure ends the wait and the tutor
    // goes on with a picture that draws nothing.
    // This thread has nothing else to do meanwhile, so it reads and decodes
    // the picture itself: handing each of a few hundred pictures to a loader
    // thread and being woken again costs more than the smaller ones take.
    if (image.getImage()) {
        image.getImage()->loadOnThisThread();
        image.getImage()->whenDone(loadThread->waker());
    }
    while (!image.isLoaded(this) && !image.hasFailed()) {
        auto settled = [&image] { return image.hasFailed() || image.isLoaded(nullptr); };
        if (!platform::Thread::sleepUntil(kPollMillis, settled)) setText("Thread interrupted!?");
    }
}

std::optional<std::string> LoadFrame::getImageName(int index) const {
    const int numGlyphs = Pelorin::numGlyphs;
    if (index < 0) return std::nullopt;
    if (index < numGlyphs) {
        if (!glyphNames || std::size_t(index) >= glyphNames->size()) return std::nullopt;
        return (*glyphNames)[std::size_t(index)];
    }
    const int position = index - numGlyphs;
    if (position < Pelorin::NUM_FIXED_IMAGES) return Pelorin::FIXED_IMAGE_FILES[std::size_t(position)];
    return std::nullopt;
}

std::vector<std::string> LoadFrame::readGlyphNames(platform::LineReader& reader) {
    std::vector<std::string> names;
    try {
        std::string line;
        while (names.size() < std::size_t(Pelorin::MAX_GLYPHS) && reader.readLine(line)) {
            // Blank lines do not count; a line of spaces is a name like any other.
            if (!line.empty()) names.push_back(line);
        }
    } catch (const std::exception&) {
        // A failure while reading ends the list; the names read so far stay.
    }
    return names;
}

std::vector<std::string> LoadFrame::fetchGlyphNames() {
    std::optional<platform::LineReader> reader = platform::openContentText(Pelorin::thisApplet, Pelorin::GLYPH_LIST_FILE);
    if (!reader) return {};
    return readGlyphNames(*reader);
}

void LoadFrame::run() {
    const platform::Applet* host = Pelorin::thisApplet;
    auto loadImage = [host](const std::string& name) {
        return host != nullptr ? std::make_shared<korvane::LoadImage>(host, name)
                               : std::make_shared<korvane::LoadImage>(name);
    };

    // Hosted, whatever the server does, the files below are fetched within
    // one bound of time in all; the tutor then starts with what arrived.
    const std::shared_ptr<platform::FetchBudget> loading = platform::beginContentLoading(host);

    setText(ICON_TEXT);
    Pelorin::iconImage = loadImage(Pelorin::ICON_FILE);
    waitForImage(*Pelorin::iconImage);
    platform::Toolkit::invokeLater([this, icon = Pelorin::iconImage->getImage()] { setIconImage(icon); });

    glyphNames = fetchGlyphNames();
    Pelorin::numGlyphs = int(glyphNames->size());
    const int total = Pelorin::numGlyphs + Pelorin::NUM_FIXED_IMAGES;
    Pelorin::theImages.assign(std::size_t(total), nullptr);
    // The pictures are made ready ahead of this loop, a few at a time:
    // hosted, asked for, where each request has a high fixed cost (a
    // browser); stand-alone, read and decoded on the second core. The loop
    // still loads them one after the other.
    std::vector<std::string> names;
    names.reserve(std::size_t(total));
    for (int i = 0; i < total; ++i) names.push_back(getImageName(i).value_or(""));
    std::unique_ptr<platform::ReadAhead> ahead = platform::fetchContentImagesAhead(host, std::move(names));
    for (int i = 0; i < total; ++i) {
        setText(imageText(i + 1, total));
        auto image = loadImage(getImageName(i).value_or(""));
        Pelorin::theImages[std::size_t(i)] = image;
        waitForImage(*image);
    }
    ahead.reset();
    glyphNames.reset();

    setText(INTRODUCTION_TEXT);
    Pelorin::theIntroduction = std::make_shared<IntroText>(Pelorin::INTRODUCTION_FILE, host);
    for (const DrillKind& d : drillsBy(Pelorin::theDrills, &DrillKind::loadOrder)) {
        setText(d.loadingText);
        *d.words = std::make_shared<VocabWords>(d.dataFile, Pelorin::numGlyphs, host);
    }

    Pelorin::startTutor();
}
