#include "platform/host.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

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
        std::string pattern = (fs::temp_directory_path() / "pelorin-host-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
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
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir_, ec);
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

    fs::path dir_;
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
    EXPECT_TRUE(status & ImageObserver::ALLBITS) << status;
    EXPECT_FALSE(status & ImageObserver::ERROR) << status;
    EXPECT_EQ(image->getWidth(), 1);
    EXPECT_EQ(image->getHeight(), 1);
}

TEST_F(Host, ImagesThatCannotOrMustNotBeFetchedEndWithTheErrorBit) {
    HostServices host(*code_, *page_);
    struct Case {
        const Url& base;
        std::string name;
    };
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
        image = host.getImage(*page_, "glyphs/a1.gif");
    }
    EXPECT_TRUE(image->waitUntilDone() & ImageObserver::ALLBITS);
}

}  // namespace
