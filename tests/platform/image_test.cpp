/*
 * Checks how picture files become pixels, from the raw bytes to a repaint on screen. The decoding
 * tests hand bytes straight to the decoders and look at pixels or at the reported problem, often
 * after altering a fixture in memory. The loading tests go through Image, which reads nothing
 * until asked, loads on another thread or on the caller's, and ends with either ALLBITS or ERROR.
 * Sources that wait on a promise hold a load at a known point, so the state in between can be
 * examined. The last tests need the headless toolkit, since they follow notices to observers
 * through its event queue.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/image.h"
#include "tests/platform/headless.h"
#include "tests/support/tempfolder.h"

namespace platform::testing {
namespace {

// The fixture folder, handed in by the build as a string literal macro.
const std::string kData = PELORIN_TEST_DATA;

// Stream buffer iterators read the bytes unformatted, so whitespace is kept. A file that cannot be
// opened gives an empty vector, which is why several callers check for that before they index into
// it.
std::vector<std::uint8_t> readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Files a lesson folder may hold that are not pictures in any useful sense:
// each made here, since none of them can live in the repository.
struct OddFiles {
    // Has to stay ahead of dir, since members are initialised in the order of declaration and dir
    // is made from folder.
    pelorintest::TempFolder folder{"pelorin-oddpictures"};
    std::string dir = folder.string();
    OddFiles() {
        // Without a writer, a blocking open of the FIFO would never return.
        ::mkfifo((dir + "/fifo.gif").c_str(), 0600);
        // The name is a link to a device that yields bytes without end, so the loader has to judge
        // what the link leads to and not the link itself.
        std::filesystem::create_symlink("/dev/zero", dir + "/zero.gif");
        // Sparse, so the test stays quick and small on disk.
        std::ofstream(dir + "/huge.jpg").close();
        // One byte over the cap, the smallest size that must be turned down.
        std::filesystem::resize_file(dir + "/huge.jpg", kMaxPictureFileBytes + 1);
    }
};

TEST(ImageLoading, EveryFileEndsWithItsSizeOrTheReasonItFailed) {
    // Lives to the end of the test, because the cases below open its files by path.
    OddFiles odd;
    struct Case {
        std::string path;
        int width, height;  // -1 when the picture must fail
        LoadProblem problem;
    };
    // The expected problem tells the stages apart: finding the file, its kind, its length, its
    // signature, the declared size and the data itself.
    const Case cases[] = {
        {kData + "/good.gif", 12, 8, LoadProblem::None},
        {kData + "/good.jpg", 16, 10, LoadProblem::None},
        {kData + "/interlaced.gif", 4, 16, LoadProblem::None},
        {kData + "/animated.gif", 16, 12, LoadProblem::None},
        {kData + "/grey.jpg", 30, 20, LoadProblem::None},
        {kData + "/cmyk.jpg", 30, 20, LoadProblem::None},
        {kData + "/progressive.jpg", 30, 20, LoadProblem::None},
        {kData + "/missing.gif", -1, -1, LoadProblem::Missing},
        {kData + "/truncated.gif", -1, -1, LoadProblem::Damaged},
        {kData + "/truncated.jpg", -1, -1, LoadProblem::Damaged},
        {kData + "/notanimage.gif", -1, -1, LoadProblem::NotGifOrJpeg},
        // A PNG is a picture, but not one of ours: no decoder but the two is trusted.
        {kData + "/png.gif", -1, -1, LoadProblem::NotGifOrJpeg},
        // Declared sizes over the caps fail before any pixel memory exists.
        {kData + "/crafted.gif", -1, -1, LoadProblem::PictureTooLarge},
        {kData + "/gifbomb.gif", -1, -1, LoadProblem::PictureTooLarge},
        {kData + "/bigframe.gif", -1, -1, LoadProblem::PictureTooLarge},
        {kData + "/oversize.jpg", -1, -1, LoadProblem::PictureTooLarge},
        {kData, -1, -1, LoadProblem::NotRegularFile},
        {odd.dir + "/fifo.gif", -1, -1, LoadProblem::NotRegularFile},
        {odd.dir + "/zero.gif", -1, -1, LoadProblem::NotRegularFile},
        {odd.dir + "/huge.jpg", -1, -1, LoadProblem::FileTooLarge},
    };
    for (const Case& c : cases) {
        auto img = Image::fromFile(c.path);
        EXPECT_EQ(img->status(), 0) << c.path << ": nothing is read until someone asks";
        // Starts the load if need be and blocks until it has ended, so the problem, size and
        // pixels read afterwards are final.
        int status = img->waitUntilDone();
        EXPECT_EQ(img->problem(), c.problem) << c.path << ": " << describeProblem(img->problem());
        if (c.width > 0) {
            // Compares with the whole mask, so the picture does not pass when just some of those
            // bits are set.
            EXPECT_EQ(status & ImageObserver::ALLBITS, ImageObserver::ALLBITS) << c.path;
            EXPECT_EQ(status & (ImageObserver::ERROR | ImageObserver::ABORT), 0) << c.path;
            EXPECT_EQ(img->getWidth(), c.width) << c.path;
            EXPECT_EQ(img->getHeight(), c.height) << c.path;
            // A finished picture is ready at once, so prepare returns true without an observer to
            // tell.
            EXPECT_TRUE(img->prepare(nullptr));
        } else {
            EXPECT_EQ(status & ImageObserver::ALLBITS, 0) << c.path;
            EXPECT_NE(status & ImageObserver::ERROR, 0) << c.path;
            // A failed picture keeps the same -1 that stands for a size not yet known. The error
            // bit is what tells the two apart.
            EXPECT_EQ(img->getWidth(), -1) << c.path;
            EXPECT_FALSE(img->prepare(nullptr)) << c.path;
            EXPECT_EQ(img->pixels(), nullptr);
        }
    }
}

TEST(PictureDecoding, EveryCutShortPictureFailsWithoutCrashing) {
    for (const char* file : {"good.gif", "good.jpg"}) {
        const std::vector<std::uint8_t> whole = readBytes(kData + "/" + file);
        ASSERT_FALSE(whole.empty()) << file;
        // With fewer bytes than the signature the kind cannot be told: five bytes of a GIF are
        // NotGifOrJpeg, six are Damaged. For a JPEG the border lies at three.
        const std::size_t signature = whole[0] == 'G' ? 6 : 3;
        // A GIF whose only missing byte is the trailer holds the whole picture.
        const std::size_t lastToFail = whole[0] == 'G' ? whole.size() - 2 : whole.size() - 1;
        // For a file of 100 bytes this tries the lengths 0 to 98 for a GIF and 0 to 99 for a JPEG.
        // Length 0 covers empty input.
        for (std::size_t n = 0; n <= lastToFail; ++n) {
            DecodedPicture d = decodePicture(whole.data(), n);
            EXPECT_EQ(d.pixels, nullptr) << file << " cut to " << n << " bytes";
            EXPECT_EQ(d.problem, n < signature ? LoadProblem::NotGifOrJpeg : LoadProblem::Damaged)
                << file << " cut to " << n << " bytes";
        }
        // The whole file must decode, or the failures above would prove nothing.
        EXPECT_NE(decodePicture(whole.data(), whole.size()).pixels, nullptr) << file;
    }
}

TEST(PictureDecoding, InterlacedRowsAndTheFirstFrameOfAnAnimation) {
    // A gradient from red to blue, one step of 17 per row, stored in the
    // four interlaced passes: rows out of place break the descent.
    auto interlaced = decodeImage(readBytes(kData + "/interlaced.gif"));
    ASSERT_NE(interlaced, nullptr);
    for (int y = 0; y < interlaced->height(); ++y) {
        // Row 0 is pure red, row 1 is (238, 0, 17), and row 15 reaches pure blue because 17 x 15 =
        // 255.
        EXPECT_EQ(interlaced->pixel(2, y), Color(255 - 17 * y, 0, 17 * y).argb()) << "row " << y;
    }
    EXPECT_FALSE(interlaced->hasAlpha());

    // The first frame is 6x4 red at (4,6) on a 16x12 screen; the second,
    // all blue, is never shown.
    auto animated = decodeImage(readBytes(kData + "/animated.gif"));
    ASSERT_NE(animated, nullptr);
    ASSERT_EQ(animated->width(), 16);
    ASSERT_EQ(animated->height(), 12);
    for (int y = 0; y < 12; ++y) {
        for (int x = 0; x < 16; ++x) {
            // The frame covers columns 4 to 9 and rows 6 to 9; the upper bounds are exclusive.
            const bool inFrame = x >= 4 && x < 10 && y >= 6 && y < 10;
            const std::uint32_t p = animated->pixel(x, y);
            if (inFrame) {
                EXPECT_EQ(p, Color(200, 0, 0).argb()) << x << "," << y;
            } else {
                // Only the alpha byte is checked, as the colour of a fully transparent pixel does
                // not show.
                EXPECT_EQ(p >> 24, 0u) << x << "," << y << " lies outside the frame";
            }
        }
    }
    EXPECT_TRUE(animated->hasAlpha());
}

TEST(PictureDecoding, FrameReachingPastTheScreenIsCutOff) {
    std::vector<std::uint8_t> gif = readBytes(kData + "/good.gif");
    // good.gif's 12x8 frame sits at (0,0) of its 12x8 screen; move it to (8,5).
    constexpr std::size_t kDescriptor = 27;
    // The comma opens a GIF image descriptor. If the fixture is ever replaced and its layout
    // shifts, the test stops here instead of altering unrelated bytes.
    ASSERT_EQ(gif.at(kDescriptor), ',');
    // The frame's left and top follow the comma as 16-bit numbers, low byte first. Both were 0, so
    // setting the low bytes is enough to make them 8 and 5.
    gif[kDescriptor + 1] = 8;
    gif[kDescriptor + 3] = 5;
    DecodedPicture d = decodePicture(gif.data(), gif.size());
    ASSERT_NE(d.pixels, nullptr) << describeProblem(d.problem);
    EXPECT_EQ(d.pixels->width(), 12);
    EXPECT_EQ(d.pixels->height(), 8);
    EXPECT_EQ(d.pixels->pixel(0, 0) >> 24, 0u);
    // Of the 12 x 8 frame, columns 8 to 11 and rows 5 to 7 remain on the screen. The last pixel
    // checked, (11, 7), is the frame's own (3, 2), which lies in its red half.
    EXPECT_EQ(d.pixels->pixel(8, 5), 0xFFFF0000u) << "the frame's first pixel";
    EXPECT_EQ(d.pixels->pixel(11, 7), 0xFFFF0000u);
}

TEST(PictureDecoding, JpegCutInsideItsScanButClosedAgainIsDamaged) {
    // libjpeg would fill the missing rows with grey and only warn.
    std::vector<std::uint8_t> jpeg = readBytes(kData + "/truncated.jpg");
    ASSERT_FALSE(jpeg.empty());
    // The end marker makes the file look properly closed, so the missing scan data is the sole
    // sign of damage left to find.
    jpeg.push_back(0xFF);
    jpeg.push_back(0xD9);  // end of image
    DecodedPicture d = decodePicture(jpeg.data(), jpeg.size());
    EXPECT_EQ(d.pixels, nullptr);
    EXPECT_EQ(d.problem, LoadProblem::Damaged);
}

TEST(PictureDecoding, CraftedGifWithAPlausibleScreenIsDamaged) {
    // The file that made the old decoder free a pointer it never allocated,
    // with its 22540-pixel screen width set to 12 so that decoding goes on
    // past the size check into the records.
    std::vector<std::uint8_t> gif = readBytes(kData + "/crafted.gif");
    // The edits below go to fixed offsets, so the fixture must be the file they were worked out
    // for.
    ASSERT_EQ(gif.size(), 55u);
    // The screen width is stored low byte first. 22540 is 88 x 256 + 12, so the low byte already
    // holds 12 and clearing the high byte is what shrinks the width.
    gif[6] = 12;
    gif[7] = 0;
    DecodedPicture d = decodePicture(gif.data(), gif.size());
    EXPECT_EQ(d.pixels, nullptr);
    EXPECT_EQ(d.problem, LoadProblem::Damaged);
}

// A GIF whose frame fills its screen decodes to palette indices, and a
// loaded picture keeps its file until its colours are first wanted; in every
// form the colours are the ones decodePicture gives, transparency and the
// alpha flag included.
TEST(ImageLoading, CompactAndKeptPicturesGiveTheSameColours) {
    struct Case {
        const char* file;
        bool keptAsIndices;
    };
    // The animated GIF's first frame is smaller than its screen and a JPEG has no palette, so
    // these two come back as full colours.
    for (const Case& c : {Case{"good.gif", true}, Case{"interlaced.gif", true}, Case{"animated.gif", false},
                          Case{"good.jpg", false}}) {
        SCOPED_TRACE(c.file);
        const std::vector<std::uint8_t> bytes = readBytes(kData + "/" + c.file);
        DecodedPicture compact = decodePictureCompact(bytes.data(), bytes.size());
        // Exactly one of the two forms is filled in, and these two lines check that from both
        // sides.
        EXPECT_EQ(compact.indexed != nullptr, c.keptAsIndices);
        EXPECT_EQ(compact.pixels == nullptr, c.keptAsIndices);
        const DecodedPicture expected = decodePicture(bytes.data(), bytes.size());
        ASSERT_NE(expected.pixels, nullptr);

        // Loaded on this thread, as the loading window does: complete on return.
        auto image = Image::fromFile(kData + "/" + c.file);
        image->loadOnThisThread();
        ASSERT_NE(image->status() & ImageObserver::ALLBITS, 0);
        EXPECT_EQ(image->getWidth(), expected.pixels->width());
        EXPECT_EQ(image->getHeight(), expected.pixels->height());
        // Converting uses up compact, so the checks on its form had to come before this line.
        const DecodedPicture fromCompact = std::move(compact).inColours();
        // Holding the shared pointer keeps the surface alive while the loop works with raw
        // pointers, and allows the identity check at the end.
        const std::shared_ptr<const Surface> kept = image->pixels();
        for (const Surface* colours : {static_cast<const Surface*>(fromCompact.pixels.get()), kept.get()}) {
            ASSERT_NE(colours, nullptr);
            ASSERT_EQ(colours->width(), expected.pixels->width());
            ASSERT_EQ(colours->height(), expected.pixels->height());
            EXPECT_EQ(colours->hasAlpha(), expected.pixels->hasAlpha());
            for (int y = 0; y < colours->height(); ++y) {
                // Rows are compared one at a time through row(), which makes no assumption about
                // how a surface lays them out in memory.
                ASSERT_TRUE(std::equal(colours->row(y), colours->row(y) + colours->width(), expected.pixels->row(y)))
                    << "row " << y;
            }
        }
        EXPECT_EQ(image->pixels(), kept) << "the colours are kept for the next paint";
    }
}

TEST(ImageLoading, LoadingOnThisThreadWaitsForALoadAlreadyUnderWay) {
    std::promise<void> release;
    // A shared future can be copied into the source's capture, which a plain future cannot.
    std::shared_future<void> released = release.get_future().share();
    auto image = Image::fromSource("slow.gif", [released](std::vector<std::uint8_t>& bytes) {
        released.wait();
        bytes = readBytes(kData + "/good.gif");
        return LoadProblem::None;
    });
    EXPECT_FALSE(image->prepare(nullptr));  // a loader thread has it now
    // The call is expected to block, so it runs on a thread of its own and leaves this one free to
    // open the gate.
    auto waiter = std::async(std::launch::async, [&] { image->loadOnThisThread(); });
    // The source cannot finish before the release, so a call that returns within these 50 ms did
    // not wait for the load.
    EXPECT_EQ(waiter.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
    // Must come before waiter.get(), or this thread would wait for a load that is itself waiting
    // for the release.
    release.set_value();
    waiter.get();
    EXPECT_NE(image->status() & ImageObserver::ALLBITS, 0);
}

TEST(ImageLoading, GifTransparencyAndJpegColours) {
    auto gif = Image::fromFile(kData + "/good.gif");
    ASSERT_NE(gif->waitUntilDone() & ImageObserver::ALLBITS, 0);
    const std::shared_ptr<const Surface> g = gif->pixels();
    // The two pixels lie in opposite corners of the 12 x 8 picture, one in the opaque red half and
    // one in the transparent half.
    EXPECT_EQ(g->pixel(0, 0), 0xFFFF0000u);
    EXPECT_EQ(g->pixel(11, 7) >> 24, 0u) << "the right half is transparent";
    EXPECT_TRUE(g->hasAlpha());

    auto jpg = Image::fromFile(kData + "/good.jpg");
    ASSERT_NE(jpg->waitUntilDone() & ImageObserver::ALLBITS, 0);
    Color c = Color::fromArgb(jpg->pixels()->pixel(8, 5));
    EXPECT_LE(c.getRed(), 2);
    EXPECT_LE(c.getGreen(), 2);
    EXPECT_GE(c.getBlue(), 250);  // JPEG cannot hold pure blue exactly
    EXPECT_FALSE(jpg->pixels()->hasAlpha());
}

TEST(PictureDecoding, GreyAndCmykJpegsBecomeRgb) {
    // Asks for full opacity and lets each channel be off by up to 3, as JPEG is lossy: 250 is met
    // by anything from 247 to 253.
    auto near = [](std::uint32_t argb, int r, int g, int b) {
        Color c = Color::fromArgb(argb);
        return (argb >> 24) == 0xFFu && std::abs(c.getRed() - r) <= 3 && std::abs(c.getGreen() - g) <= 3 &&
               std::abs(c.getBlue() - b) <= 3;
    };
    auto grey = decodeImage(readBytes(kData + "/grey.jpg"));
    ASSERT_NE(grey, nullptr);
    EXPECT_TRUE(near(grey->pixel(5, 0), 255, 255, 255));
    EXPECT_TRUE(near(grey->pixel(5, 19), 0, 0, 0));
    // However far the brightness is off, a grey picture must have three equal channels in each
    // row, so no tint is tolerated here.
    for (int y = 0; y < grey->height(); ++y) {
        Color c = Color::fromArgb(grey->pixel(7, y));
        EXPECT_TRUE(c.getRed() == c.getGreen() && c.getGreen() == c.getBlue()) << "row " << y;
    }
    // Stored inverted, as Adobe's programs write CMYK.
    auto cmyk = decodeImage(readBytes(kData + "/cmyk.jpg"));
    ASSERT_NE(cmyk, nullptr);
    // Reading the inks without undoing the inversion would land far outside the tolerance, so the
    // light top row and the blue bottom row check the direction too.
    EXPECT_TRUE(near(cmyk->pixel(5, 0), 250, 200, 40)) << std::hex << cmyk->pixel(5, 0);
    EXPECT_TRUE(near(cmyk->pixel(5, 19), 20, 60, 200)) << std::hex << cmyk->pixel(5, 19);
    EXPECT_FALSE(cmyk->hasAlpha());
}

TEST(ImageLoading, SizeIsUnknownUntilThePictureArrives) {
    std::promise<void> release;
    std::shared_future<void> gate = release.get_future().share();
    // The source waits at the gate before it reads, so the checks ahead of the release cannot race
    // with the load.
    auto img = Image::fromSource("slow", [gate](std::vector<std::uint8_t>& bytes) {
        gate.wait();
        std::ifstream in(kData + "/good.jpg", std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        return LoadProblem::None;
    });
    EXPECT_EQ(img->getWidth(), -1);
    EXPECT_EQ(img->getHeight(), -1);
    EXPECT_FALSE(img->prepare(nullptr));
    // Although prepare has asked for the picture, the bits for a complete one must not appear
    // while the source is still held back.
    EXPECT_EQ(img->check(nullptr) & ImageObserver::ALLBITS, 0);
    release.set_value();
    EXPECT_NE(img->waitUntilDone() & ImageObserver::ALLBITS, 0);
    EXPECT_EQ(img->getWidth(), 16);
    EXPECT_EQ(img->getHeight(), 10);
}

TEST(ImageLoading, ContentNamesAreUsedAsWritten) {
    // Run from the fixture folder so that relative names find the pictures.
    struct Cwd {
        // Set before the constructor body changes the folder, so it holds the folder the test was
        // started from.
        std::string saved = std::filesystem::current_path();
        explicit Cwd(const std::string& to) { std::filesystem::current_path(to); }
        // Runs however the test is left. The current folder belongs to the whole process, so later
        // tests would otherwise inherit this one.
        ~Cwd() { std::filesystem::current_path(saved); }
    } cwd(kData);
    // Stand-alone lessons may share a glyph folder beside them, or name a
    // picture by its full path.
    for (const std::string& name : {std::string("good.gif"), kData + "/good.gif", std::string("../data/good.gif")}) {
        // The third name climbs out of the folder and back in, so it works only as long as the
        // fixture folder is called data.
        auto img = Image::fromContentName(name);
        EXPECT_NE(img->waitUntilDone() & ImageObserver::ALLBITS, 0) << name;
        EXPECT_EQ(img->problem(), LoadProblem::None) << name;
    }
    // The second name is ten bytes long with a NUL after good.gif. Passed on as a C string it
    // would end there and open a picture that does exist, so it must be refused as a whole.
    for (const std::string& name : {std::string(""), std::string("good.gif\0x", 10)}) {
        auto img = Image::fromContentName(name);
        EXPECT_NE(img->waitUntilDone() & ImageObserver::ERROR, 0) << "'" << name << "' must be refused";
        EXPECT_EQ(img->problem(), LoadProblem::Missing) << name;
    }
}

TEST(ImageLoading, SourceThatFailsOrThrowsEndsWithError) {
    auto failing = Image::fromSource("net", [](std::vector<std::uint8_t>&) { return LoadProblem::FetchFailed; });
    // An exception that left a loader thread would end the program, so it has to be caught there
    // and turned into the error bit.
    auto throwing = Image::fromSource("net", [](std::vector<std::uint8_t>&) -> LoadProblem {
        throw std::runtime_error("x");
    });
    // Running out of memory is told apart from other exceptions and gets a problem of its own.
    auto starving = Image::fromSource("net", [](std::vector<std::uint8_t>&) -> LoadProblem {
        throw std::bad_alloc();
    });
    EXPECT_NE(failing->waitUntilDone() & ImageObserver::ERROR, 0);
    EXPECT_EQ(failing->problem(), LoadProblem::FetchFailed);
    EXPECT_NE(throwing->waitUntilDone() & ImageObserver::ERROR, 0);
    EXPECT_NE(starving->waitUntilDone() & ImageObserver::ERROR, 0);
    EXPECT_EQ(starving->problem(), LoadProblem::OutOfMemory);
}

using ImageObservers = HeadlessTest;

// The first paint finds the picture unfinished and registers the viewer as its observer. The later
// notice brings about a second paint, which sets drewIt and lets runUntil return.
TEST_F(ImageObservers, ComponentIsRepaintedOnTheEventThreadWhenItsImageArrives) {
    struct Viewer : Probe {
        std::shared_ptr<Image> img;
        bool drewIt = false;
        std::vector<bool> onEventThread;
        void update(Graphics& g) override {
            // Paints the grey fill first, so that the transparent half of the picture has a known
            // colour beneath it.
            Probe::update(g);
            drewIt = g.drawImage(img, 0, 0, this);
        }
        bool imageUpdate(Image& i, int flags, int x, int y, int w, int h) override {
            onEventThread.push_back(Toolkit::isEventThread());
            // Passes the notice on to the component's own handling, which asks for the repaint.
            // Without it the picture would arrive and not be drawn.
            return Probe::imageUpdate(i, flags, x, y, w, h);
        }
    };
    ProbeFrame f;
    f.reshape(0, 0, 40, 40);
    // The frame takes ownership of the viewer; v is a plain pointer that is valid as long as the
    // frame keeps the component.
    auto* v = f.add(std::make_unique<Viewer>());
    v->img = Image::fromFile(kData + "/good.gif");
    v->reshape(0, 0, 40, 40);
    f.show();
    tk().flush();
    ASSERT_TRUE(tk().runUntil([&] { return v->drewIt; }, 5000));
    tk().flush();
    // Stops on an empty record, because the loop below would pass without checking anything.
    ASSERT_FALSE(v->onEventThread.empty());
    for (bool b : v->onEventThread) EXPECT_TRUE(b);
    const Surface* screen = tk().screenPixels(f);
    EXPECT_EQ(screen->pixel(0, 0), 0xFFFF0000u);
    EXPECT_EQ(screen->pixel(11, 0), Color::gray.argb()) << "transparent pixels show what lies beneath";
}

TEST_F(ImageObservers, ObserverDestroyedBeforeTheImageArrivesIsNotCalled) {
    struct Counter : ImageObserver {
        // The count lives outside the observer, so it can still be read once the observer is gone.
        std::shared_ptr<int> calls;
        explicit Counter(std::shared_ptr<int> c) : calls(std::move(c)) {}
        bool imageUpdate(Image&, int, int, int, int, int) override {
            ++*calls;
            return false;
        }
    };
    auto img = Image::fromSource("slow", [](std::vector<std::uint8_t>& bytes) {
        // The pause gives the test time to register both observers and destroy one while the load
        // is still running.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        std::ifstream in(kData + "/good.gif", std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        return LoadProblem::None;
    });
    auto goneCalls = std::make_shared<int>(0), liveCalls = std::make_shared<int>(0);
    auto gone = std::make_unique<Counter>(goneCalls);
    Counter live(liveCalls);
    img->prepare(gone.get());
    img->prepare(&live);
    gone.reset();
    img->waitUntilDone();
    // Delivers notices still waiting in the event queue, so the counts read next are final.
    tk().flush();
    // The surviving observer's one call proves that notices did go out, so the zero for the
    // destroyed one does not merely mean that it was read too early.
    EXPECT_EQ(*liveCalls, 1);
    EXPECT_EQ(*goneCalls, 0);
}

}  // namespace
}  // namespace platform::testing
