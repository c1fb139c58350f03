// pelorin-host: a window that stands for a web page embedding the tutor. It
// shows the Pelorin panel with its status button and gives it the page's
// services: text files from the code base, pictures from the document base,
// over http, https or file URLs.
//
// Closing the host window ends the program with status 0.
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/host.h"
#include "platform/threads.h"
#include "platform/toolkit.h"
#include "platform/url.h"
#include "shell/pelorin.h"

namespace {

constexpr int kDefaultWidth = 200;
constexpr int kDefaultHeight = 60;
constexpr int kMaxSide = 4000;
constexpr long kDefaultTimeoutSec = 20;

const char* const kUsage =
    "Usage: pelorin-host [OPTIONS] URL\n"
    "       pelorin-host [OPTIONS] --code-base URL --document-base URL\n"
    "\n"
    "Opens a window that stands for a web page embedding the Pelorin tutor: the\n"
    "panel shows the button \"Start Pelorin\", and pressing it loads the lessons\n"
    "from the given addresses and opens the tutor.\n"
    "\n"
    "URL is the lesson pack's address, used as both the code base and the\n"
    "document base. Text files (the glyph list, the introduction and the drill\n"
    "files) are read relative to the code base, pictures relative to the\n"
    "document base. As in a browser, a base names a folder when it ends in '/'\n"
    "and a page inside its folder otherwise (http://school/pelorin/ and\n"
    "http://school/pelorin/index.html both mean the folder /pelorin/); a file URL\n"
    "that names a local folder counts as that folder. Only names inside a base's\n"
    "folder are fetched, redirects are not followed, and a file that does not\n"
    "arrive in time counts as missing.\n"
    "\n"
    "Options:\n"
    "  --code-base URL          where the text files are (default: URL)\n"
    "  --document-base URL      where the pictures are (default: URL)\n"
    "  --width N, --height N    size of the panel in pixels (default 200 x 60)\n"
    "  --fetch-timeout SECONDS  longest wait for one file (default 20); the whole\n"
    "                           loading ends 45 seconds after Start in any case\n"
    "  --help                   print this text and exit\n"
    "\n"
    "Addresses are http://, https:// or file:// URLs. Closing the host window\n"
    "ends the program with status 0.\n";

struct Options {
    std::string url;
    std::string codeBase;
    std::string documentBase;
    int width = kDefaultWidth;
    int height = kDefaultHeight;
    long timeoutSec = kDefaultTimeoutSec;
};

[[noreturn]] void usageError(const std::string& message) {
    std::fprintf(stderr, "pelorin-host: %s\n(pelorin-host --help explains the options)\n", message.c_str());
    std::exit(2);
}

long parseNumber(const std::string& option, const std::string& text, long low, long high) {
    errno = 0;
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || errno != 0 || value < low || value > high) {
        usageError(option + " wants a whole number from " + std::to_string(low) + " to " + std::to_string(high) +
                   ", not '" + text + "'");
    }
    return value;
}

Options parseOptions(int argc, char** argv) {
    Options o;
    std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&]() -> const std::string& {
            if (i + 1 >= args.size()) usageError(a + " needs a value");
            return args[++i];
        };
        if (a == "--help" || a == "-h") {
            std::fputs(kUsage, stdout);
            std::exit(0);
        } else if (a == "--code-base") {
            o.codeBase = value();
        } else if (a == "--document-base") {
            o.documentBase = value();
        } else if (a == "--width") {
            o.width = int(parseNumber(a, value(), 1, kMaxSide));
        } else if (a == "--height") {
            o.height = int(parseNumber(a, value(), 1, kMaxSide));
        } else if (a == "--fetch-timeout") {
            o.timeoutSec = parseNumber(a, value(), 1, 3600);
        } else if (a.size() > 1 && a[0] == '-') {
            usageError("unknown option " + a);
        } else if (o.url.empty()) {
            o.url = a;
        } else {
            usageError("more than one URL given");
        }
    }
    if (o.codeBase.empty()) o.codeBase = o.url;
    if (o.documentBase.empty()) o.documentBase = o.url;
    if (o.codeBase.empty() || o.documentBase.empty()) usageError("no URL given");
    return o;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A file URL's path as the file system names it.
std::string localPath(const std::string& urlPath) {
    std::string out;
    for (std::size_t i = 0; i < urlPath.size(); ++i) {
        if (urlPath[i] == '%' && i + 2 < urlPath.size() && hexValue(urlPath[i + 1]) >= 0 &&
            hexValue(urlPath[i + 2]) >= 0) {
            out += char(hexValue(urlPath[i + 1]) * 16 + hexValue(urlPath[i + 2]));
            i += 2;
        } else {
            out += urlPath[i];
        }
    }
    return out;
}

// A base as the tutor will use it. A file URL naming a local folder without
// the final '/' would otherwise mean that folder's parent.
platform::Url parseBase(const std::string& option, const std::string& text) {
    std::optional<platform::Url> url = platform::Url::parse(text);
    if (!url) usageError(option + " '" + text + "' is not an http, https or file URL");
    if (url->isFile() && url->path().back() != '/') {
        const std::string path = localPath(url->path());
        struct stat st {};
        std::optional<platform::Url> folder = platform::Url::parse(url->toString() + "/");
        if (folder && path.find('\0') == std::string::npos && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
            return *folder;
        }
    }
    return *url;
}

// The page: a window exactly the size of the embedded panel.
class HostWindow : public platform::Frame {
public:
    HostWindow(const std::string& title, int width, int height) : platform::Frame(title) {
        setBackground(platform::Color::white);
        setResizable(false);
        // Below where the tutor's windows open, so the button stays in view.
        reshape(20, 470, width, height);
        applet = add(std::make_unique<Pelorin>());
        applet->reshape(0, 0, width, height);
    }

    bool handleEvent(platform::Event& e) override {
        if (e.id == platform::Event::WINDOW_DESTROY) platform::exitProcess(0);
        return platform::Frame::handleEvent(e);
    }

    Pelorin* applet = nullptr;  // a child of this window
};

}  // namespace

int main(int argc, char** argv) {
    const Options options = parseOptions(argc, argv);
    const platform::Url codeBase = parseBase("the code base", options.codeBase);
    const platform::Url documentBase = parseBase("the document base", options.documentBase);

    const platform::FetchLimits limits = platform::FetchLimits::withTimeout(options.timeoutSec);

    if (!platform::Toolkit::start(platform::Toolkit::Display::Screen)) {
        std::fprintf(stderr, "pelorin-host: cannot open the display\n");
        return 1;
    }
    // The window lives until the process ends: closing it calls exit.
    auto* host = new HostWindow("Pelorin host - " + documentBase.toString(), options.width, options.height);
    host->applet->setHostServices(std::make_shared<platform::HostServices>(codeBase, documentBase, limits));
    // With PELORIN_ANNOUNCE_READY set, tests and start-up measurements
    // follow the start through the lines it prints.
    if (std::getenv("PELORIN_ANNOUNCE_READY") != nullptr) Pelorin::announceProgress(host, "pelorin-host");
    host->applet->init();
    host->show();
    platform::Toolkit::get().run();
    return 0;
}
