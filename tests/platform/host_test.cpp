#include "platform/host.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <future>
#include <fstream>
#include <string>
#include <vector>

#include "platform/lessonpack.h"
#include "tests/support/loopback_server.h"
#include "tests/support/tarfile.h"
#include "tests/support/tempfolder.h"

namespace fs = std::filesystem;
using platform::HostServices;
using platform::ImageObserver;
using platform::Url;

namespace {

// A 1 x 1 GIF.
const std::string kGif(
    "GIF89a\x01\x00\x01\x00\x80\x00\x00\x00\x00\x00\xff\xff\xff\x21\xf9\x04\x01\x00\x00\x00\x00"
    "\x2c\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00\x3b",
    43);

// A host page laid out on disk: the code folder holds the text files, the
// page's folder the pictures, and one file of each kind lies outside both.
class Host : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(dir_ / "code" / "glyphs");
        fs::create_directories(dir_ / "page" / "glyphs");
        write(dir_ / "code" / "vocabulary.txt", "W:code:one\r\nW:code:two");
        write(dir_ / "code" / "glyphs" / "glyphs.txt", "a1.gif\n");
        write(dir_ / "page" / "vocabulary.txt", "W:page\n");
        write(dir_ / "page" / "glyphs" / "a1.gif", kGif);
        write(dir_ / "page" / "not a picture.gif", "hello");
        write(dir_ / "secret.txt", "secret\n");
        write(dir_ / "secret.gif", kGif);
        code_ = Url::parse("file://" + (dir_ / "code" / "Pelorin.class").string());
        page_ = Url::parse("file://" + (dir_ / "page" / "index.html").string());
        ASSERT_TRUE(code_ && page_);
    }
    static void write(const fs::path& path, const std::string& bytes) {
        std::ofstream(path, std::ios::binary) << bytes;
    }
    static std::vector<std::string> lines(platform::LineReader& reader) {
        std::vector<std::string> out;
        std::string line;
        while (reader.readLine(line)) out.push_back(line);
        return out;
    }

    pelorintest::TempFolder dir_{"pelorin-host"};
    std::optional<Url> code_, page_;
};

TEST_F(Host, TextIsReadRelativeToTheCodeBase) {
    HostServices host(*code_, *page_);
    EXPECT_EQ(host.getCodeBase(), *code_);
    EXPECT_EQ(host.getDocumentBase(), *page_);

    std::optional<platform::LineReader> vocabulary = host.openText("vocabulary.txt");
    ASSERT_TRUE(vocabulary.has_value());
    EXPECT_EQ(lines(*vocabulary), (std::vector<std::string>{"W:code:one", "W:code:two"}));

    std::optional<platform::LineReader> glyphs = host.openText("glyphs/glyphs.txt");
    ASSERT_TRUE(glyphs.has_value());
    EXPECT_EQ(lines(*glyphs), (std::vector<std::string>{"a1.gif"}));
}

TEST_F(Host, TextThatCannotOrMustNotBeReadIsAbsent) {
    HostServices host(*code_, *page_);
    // Besides a missing file and a folder, the list tries the ways out of the code folder:
    // climbing with "..", an absolute path and a full file URL. Even the page's folder, which the
    // host knows, is closed to texts.
    const std::vector<std::string> names = {
        "missing.txt",
        "glyphs",
        "../secret.txt",
        "../page/vocabulary.txt",
        (dir_ / "secret.txt").string(),
        "file://" + (dir_ / "secret.txt").string(),
        "",
    };
    for (const std::string& name : names) {
        EXPECT_FALSE(host.openText(name).has_value()) << name;
    }
}

TEST_F(Host, ImagesComeFromTheGivenBase) {
    HostServices host(*code_, *page_);
    std::shared_ptr<platform::Image> image = host.getImage(*page_, "glyphs/a1.gif");
    ASSERT_NE(image, nullptr);
    int status = image->waitUntilDone();
    // The status is a set of bits and other bits may be set too, so single bits are tested instead
    // of the whole value.
    EXPECT_TRUE(status & ImageObserver::ALLBITS) << status;
    EXPECT_FALSE(status & ImageObserver::ERROR) << status;
    EXPECT_EQ(image->getWidth(), 1);
    EXPECT_EQ(image->getHeight(), 1);
}

TEST_F(Host, ImagesThatCannotOrMustNotBeFetchedEndWithTheErrorBit) {
    HostServices host(*code_, *page_);
    struct Case {
        // A reference is enough, since the fixture owns the URLs and outlives the list.
        const Url& base;
        std::string name;
    };
    // Where openText gives nothing back, getImage must give an object, and the failure shows after
    // waiting. "not a picture.gif" is there and can be read, so it has to fail on its content.
    const std::vector<Case> cases = {
        {*code_, "glyphs/a1.gif"},  // exists only beside the page
        {*page_, "missing.gif"},
        {*page_, "not a picture.gif"},
        {*page_, "../secret.gif"},
        {*page_, (dir_ / "secret.gif").string()},
        {*page_, "file://" + (dir_ / "secret.gif").string()},
    };
    for (const Case& c : cases) {
        std::shared_ptr<platform::Image> image = host.getImage(c.base, c.name);
        ASSERT_NE(image, nullptr) << c.name;
        int status = image->waitUntilDone();
        EXPECT_TRUE(status & ImageObserver::ERROR) << c.name << ": " << status;
        EXPECT_FALSE(status & ImageObserver::ALLBITS) << c.name << ": " << status;
    }
}

// The image loads after the call returns; it must not need the services
// object any more by then.
TEST_F(Host, ImageOutlivesTheServicesThatMadeIt) {
    std::shared_ptr<platform::Image> image;
    {
        HostServices host(*code_, *page_);
        // The call is made inside the braces and the waiting is done outside, so the services
        // object is gone before the result is asked for.
        image = host.getImage(*page_, "glyphs/a1.gif");
    }
    EXPECT_TRUE(image->waitUntilDone() & ImageObserver::ALLBITS);
}

// A lesson served packed: the pack is a copy of the lesson. The pictures it
// holds come from it alone; text files are asked of the server all the same
// (it may have changed them since), the pack's copy standing in when it
// sends none; what the pack lacks is fetched from its own address. A server
// without a pack, or with something else by its name, is asked file by file.
class PackedHost : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(server_.port(), 0);
        code_ = Url::parse(server_.url("/lesson/index.html"));
        ASSERT_TRUE(code_.has_value());
    }
    static int loaded(const std::shared_ptr<platform::Image>& image) { return image->waitUntilDone(); }
    std::vector<std::string> requests() const { return server_.requests(); }
    // Turns the outcome into one string that can be compared: "W:loose|" for a single line, or
    // "(none)" when the text was not opened.
    static std::string text(HostServices& host, const std::string& name) {
        std::optional<platform::LineReader> reader = host.openText(name);
        if (!reader) return "(none)";
        std::string all, line;
        while (reader->readLine(line)) all += line + "|";
        return all;
    }

    // Each test gets a new server, so its list of requests starts empty. As a member it also
    // outlives the HostServices made in the test body.
    pelorintest::LoopbackServer server_;
    std::optional<Url> code_;
};

TEST_F(PackedHost, ThePackIsACopyOfTheLesson) {
    using pelorintest::tarEntry;
    server_.put("/lesson/lessons.tar", tarEntry("vocabulary.txt", "W:packed\n") +
                                           tarEntry("introduction.txt", "packed introduction\n") +
                                           tarEntry("glyphs/a1.gif", kGif) + tarEntry("../secret.txt", "secret\n") +
                                           tarEntry("big.gif", std::string(platform::kMaxPictureFileBytes + 1, 'G')) +
                                           platform::LessonPack::endMarker());
    server_.put("/lesson/vocabulary.txt", "W:changed on the server\n");
    server_.put("/lesson/glyphs/a1.gif", "no longer a picture");
    server_.put("/lesson/glyphs/b2.gif", kGif);
    server_.put("/secret.txt", "secret\n");
    HostServices host(*code_, *code_);

    struct TextCase {
        const char* name;
        const char* shown;
    };
    const TextCase texts[] = {
        {"vocabulary.txt", "W:changed on the server|"},        // changed after packing
        {"introduction.txt", "packed introduction|"},          // the server has none: the pack's copy
        {"phonetics.txt", "(none)"},                           // in neither
        {"../secret.txt", "(none)"},                           // leaves the folder, packed or not
    };
    for (const TextCase& c : texts) EXPECT_EQ(text(host, c.name), c.shown) << c.name;

    std::unique_ptr<platform::ReadAhead> ahead = host.fetchImagesAhead(*code_, {"glyphs/a1.gif", "glyphs/b2.gif"});
    // Pictures come from the pack, even when the server's has changed since.
    EXPECT_TRUE(loaded(host.getImage(*code_, "glyphs/a1.gif")) & ImageObserver::ALLBITS);
    // Not in the pack, and the server has it: fetched from its address.
    EXPECT_TRUE(loaded(host.getImage(*code_, "glyphs/b2.gif")) & ImageObserver::ALLBITS);
    EXPECT_TRUE(loaded(host.getImage(*code_, "big.gif")) & ImageObserver::ERROR);
    ahead.reset();

    std::vector<std::string> asked = requests();
    std::sort(asked.begin(), asked.end());
    // One request for the pack and one for each file asked for on its own; none for a packed picture.
    EXPECT_EQ(asked, (std::vector<std::string>{"/lesson/glyphs/b2.gif", "/lesson/introduction.txt",
                                               "/lesson/lessons.tar", "/lesson/phonetics.txt",
                                               "/lesson/vocabulary.txt"}));
}

TEST_F(PackedHost, WithoutAWholePackFilesAreFetchedOneByOne) {
    using pelorintest::tarEntry;
    struct Case {
        const char* what;
        std::string response;  // for /lesson/lessons.tar; empty: none (404)
    };
    const std::string cut = tarEntry("vocabulary.txt", "W:packed\n") + tarEntry("glyphs/a1.gif", kGif);
    const std::vector<Case> cases = {
        {"no pack", ""},
        {"an HTML page by the pack's name",
         pelorintest::LoopbackServer::reply("200 OK", "<html>" + std::string(2000, ' ') + "</html>")},
        // The server promises more than it sends: the picture the pack did
        // not bring whole is asked for.
        {"a pack that breaks off",
         "HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Length: 100000\r\n\r\n" + cut.substr(0, 1200)},
    };
    for (const Case& c : cases) {
        pelorintest::LoopbackServer server;
        if (!c.response.empty()) server.putRaw("/lesson/lessons.tar", c.response);
        server.put("/lesson/vocabulary.txt", "W:loose\n");
        server.put("/lesson/glyphs/a1.gif", kGif);
        std::optional<Url> code = Url::parse(server.url("/lesson/"));
        ASSERT_TRUE(code.has_value());
        HostServices host(*code, *code);
        EXPECT_EQ(text(host, "vocabulary.txt"), "W:loose|") << c.what;
        EXPECT_TRUE(loaded(host.getImage(*code, "glyphs/a1.gif")) & ImageObserver::ALLBITS) << c.what;
        const std::vector<std::string> asked = server.requests();
        EXPECT_EQ(std::count(asked.begin(), asked.end(), "/lesson/lessons.tar"), 1) << c.what;
        EXPECT_EQ(std::count(asked.begin(), asked.end(), "/lesson/glyphs/a1.gif"), 1) << c.what;
    }
}

// Something by the pack's name that is no tar archive is given up after its
// first block, not read whole: here the server sends one block of it and
// then holds the connection, which a reader of the whole would wait on for
// its full time (an hour). The files then come one by one.
TEST_F(PackedHost, WhatIsNoArchiveIsGivenUpAfterItsFirstBlock) {
    std::string noise(platform::LessonPack::kHeaderBytes, '\0');
    for (std::size_t i = 0; i < noise.size(); ++i) noise[i] = char(i * 7 + 1);
    server_.sendThenStall("/lesson/lessons.tar",
                          "HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Length: 67108864\r\n\r\n" + noise);
    server_.put("/lesson/vocabulary.txt", "W:loose\n");
    platform::FetchLimits patient;
    patient.totalTimeoutMs = 3600000;
    patient.lowSpeedTimeSec = 3600;
    HostServices host(*code_, *code_, patient);
    auto read = std::async(std::launch::async, [&host] { return text(host, "vocabulary.txt"); });
    ASSERT_EQ(read.wait_for(std::chrono::seconds(60)), std::future_status::ready) << "the pack was read on";
    EXPECT_EQ(read.get(), "W:loose|");
    EXPECT_TRUE(platform::LessonPack::beginsArchive(pelorintest::tarEntry("a.txt", "a")));
    EXPECT_TRUE(platform::LessonPack::beginsArchive(platform::LessonPack::endMarker()));
    EXPECT_FALSE(platform::LessonPack::beginsArchive(noise));
    EXPECT_FALSE(platform::LessonPack::beginsArchive(pelorintest::tarEntry("a.txt", "a").substr(0, 511)));
}

// Pictures from a document base outside the pack's folder are not the pack's.
TEST_F(PackedHost, PicturesOutsideThePacksFolderAreFetched) {
    // This pack is whole, so inside its folder a missing name would be final. The picture lies in
    // another folder and must be fetched all the same.
    server_.put("/lesson/lessons.tar", pelorintest::tarEntry("vocabulary.txt", "W:packed\n") +
                                           platform::LessonPack::endMarker());
    server_.put("/pictures/a1.gif", kGif);
    std::optional<Url> page = Url::parse(server_.url("/pictures/page.html"));
    ASSERT_TRUE(page.has_value());
    HostServices host(*code_, *page);
    EXPECT_TRUE(loaded(host.getImage(*page, "a1.gif")) & ImageObserver::ALLBITS);
    // The pack is asked for first, even though nothing in it is used here.
    EXPECT_EQ(requests(), (std::vector<std::string>{"/lesson/lessons.tar", "/pictures/a1.gif"}));
}

}  // namespace
