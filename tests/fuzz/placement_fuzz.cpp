// Placement strings reach the layout from screens built out of lesson files.
// Any string must either be refused with the documented errors or give a
// layout and size hints without crashing or undefined arithmetic.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <iostream>
#include <memory>
#include <stdexcept>
#include <streambuf>
#include <string>

#include "korvane/layout.h"
#include "platform/component.h"

namespace {

class Sized : public platform::Canvas {
public:
    Sized(platform::Dimension pref, platform::Dimension min) : pref_(pref), min_(min) {}
    platform::Dimension preferredSize() override { return pref_; }
    platform::Dimension minimumSize() override { return min_; }

private:
    platform::Dimension pref_, min_;
};

class InsetPanel : public platform::Panel {
public:
    explicit InsetPanel(platform::Insets in) : in_(in) {}
    platform::Insets insets() override { return in_; }

private:
    platform::Insets in_;
};

// The layout's diagnostics would flood the fuzzer's output.
class Discard : public std::streambuf {
protected:
    int overflow(int c) override { return c; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Discard discard;
    static std::streambuf* const original = std::cerr.rdbuf(&discard);
    (void)original;

    FuzzedDataProvider in(data, size);
    auto pick = [&in] { return in.ConsumeIntegral<std::int32_t>(); };
    platform::Dimension containerSize{pick(), pick()};
    platform::Insets insets{pick(), pick(), pick(), pick()};
    platform::Dimension pref{pick(), pick()};
    platform::Dimension min{pick(), pick()};
    std::string first = in.ConsumeRandomLengthString(64);
    std::string second = in.ConsumeRemainingBytesAsString();

    // The geometry without a component, as decorations use it.
    try {
        korvane::CompPos pos(first);
        (void)pos.getPosition(insets, containerSize);
        (void)pos.getPreferred(insets);
        (void)pos.getMin(insets);
    } catch (const std::out_of_range&) {
    } catch (const std::invalid_argument&) {
    }

    InsetPanel panel(insets);
    auto layout = std::make_unique<korvane::PortionLayout>();
    korvane::PortionLayout* mgr = layout.get();
    panel.setLayout(std::move(layout));
    panel.reshape(0, 0, containerSize.width, containerSize.height);
    Sized* a = nullptr;
    std::size_t kept = 0;
    for (const std::string* place : {&first, &second}) {
        auto child = std::make_unique<Sized>(pref, min);
        Sized* raw = child.get();
        try {
            panel.add(*place, std::move(child));
            ++kept;
        } catch (const std::out_of_range&) {
        } catch (const std::invalid_argument&) {
        }
        if (a == nullptr) a = raw;
    }
    if (mgr->entries().size() != kept) __builtin_trap();  // a refused placement must keep nothing
    (void)mgr->preferredLayoutSize(&panel);
    (void)mgr->minimumLayoutSize(&panel);
    panel.layout();
    panel.remove(a);
    panel.layout();
    return 0;
}
