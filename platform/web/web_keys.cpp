// Implements: the names of the browser's keys for the KeyTranslator.
// Leaves out: the translation itself, which is portable (keys.cpp).
#include "platform/web/web_keys.h"

#include <cstdlib>

#include "platform/event.h"

namespace platform {

int webActionKey(const std::string& name) {
    static const std::unordered_map<std::string, int> keys = {
        {"Enter", Event::ENTER},     {"Tab", Event::TAB},           {"Backspace", Event::BACK_SPACE},
        {"Escape", Event::ESCAPE},   {"Esc", Event::ESCAPE},        {"Delete", Event::DELETE},
        {"Del", Event::DELETE},      {"Home", Event::HOME},         {"End", Event::END},
        {"PageUp", Event::PGUP},     {"PageDown", Event::PGDN},     {"ArrowUp", Event::UP},
        {"ArrowDown", Event::DOWN},  {"ArrowLeft", Event::LEFT},    {"ArrowRight", Event::RIGHT},
        {"Up", Event::UP},           {"Down", Event::DOWN},         {"Left", Event::LEFT},
        {"Right", Event::RIGHT},     {"Insert", Event::INSERT},
    };
    auto it = keys.find(name);
    if (it != keys.end()) return it->second;
    if (name.size() >= 2 && name.size() <= 3 && name[0] == 'F') {
        int n = std::atoi(name.c_str() + 1);
        if (n >= 1 && n <= 12 && std::to_string(n) == name.substr(1)) return Event::F1 + n - 1;
    }
    return 0;
}

int webCharacter(const std::string& name) {
    auto* p = reinterpret_cast<const unsigned char*>(name.data());
    if (name.size() == 1 && p[0] < 0x80) return p[0];
    if (name.size() == 2 && (p[0] & 0xE0) == 0xC0 && (p[1] & 0xC0) == 0x80) {
        int cp = ((p[0] & 0x1F) << 6) | (p[1] & 0x3F);
        return cp <= 0xFF ? cp : -1;
    }
    return -1;
}

namespace {

// The character a key gives without Shift, which Control and the system key
// send, as the desktop's key codes do: a letter in lower case (the typed
// letter, so the keyboard's layout holds), a digit key's digit whatever Shift
// made of it, and otherwise what was typed.
int unshiftedCharacter(const std::string& code, int typed) {
    if (typed >= 'A' && typed <= 'Z') return typed - 'A' + 'a';
    if (typed >= 'a' && typed <= 'z') return typed;
    if (code.size() == 6 && code.compare(0, 5, "Digit") == 0 && code[5] >= '0' && code[5] <= '9') return code[5];
    return typed;
}

}  // namespace

int WebKeys::physical(const std::string& code) {
    if (code.empty()) return KeyTranslator::kNoPhysicalKey;
    return physicalIds_.try_emplace(code, int(physicalIds_.size())).first->second;
}

// The browser sends the typed character with the key itself, so the text
// follows the key down at once.
KeyStrokes WebKeys::keyDown(const std::string& key, const std::string& code, int modifiers) {
    const int id = physical(code);
    if (int action = webActionKey(key)) return translator_.keyDown(id, action, 0, modifiers);
    const int c = webCharacter(key);
    if (c < 0) return {};
    KeyStrokes strokes = translator_.keyDown(id, 0, unshiftedCharacter(code, c), modifiers);
    if (!strokes.empty()) return strokes;
    return translator_.text({std::uint32_t(c)}, modifiers);
}

KeyStrokes WebKeys::keyUp(const std::string& key, const std::string& code, int modifiers) {
    return translator_.keyUp(physical(code), webActionKey(key), modifiers);
}

}  // namespace platform
