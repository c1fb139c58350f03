// Implements: the names of SDL's keys for the KeyTranslator.
// Leaves out: the translation itself, which is portable (keys.cpp).
#include "platform/desktop/sdl_keys.h"

#include "platform/event.h"

namespace platform {

int sdlActionKey(SDL_Keycode k) {
    switch (k) {
        case SDLK_RETURN:
        case SDLK_KP_ENTER: return Event::ENTER;
        case SDLK_TAB: return Event::TAB;
        case SDLK_BACKSPACE: return Event::BACK_SPACE;
        case SDLK_ESCAPE: return Event::ESCAPE;
        case SDLK_DELETE: return Event::DELETE;
        case SDLK_HOME: return Event::HOME;
        case SDLK_END: return Event::END;
        case SDLK_PAGEUP: return Event::PGUP;
        case SDLK_PAGEDOWN: return Event::PGDN;
        case SDLK_UP: return Event::UP;
        case SDLK_DOWN: return Event::DOWN;
        case SDLK_LEFT: return Event::LEFT;
        case SDLK_RIGHT: return Event::RIGHT;
        case SDLK_INSERT: return Event::INSERT;
        default: break;
    }
    if (k >= SDLK_F1 && k <= SDLK_F12) return Event::F1 + int(k - SDLK_F1);
    return 0;
}

// SDL's key codes are the characters the keys give without Shift, in the
// keyboard's own layout.
KeyStrokes SdlKeys::keyDown(const SDL_KeyboardEvent& e, int modifiers) {
    const SDL_Keycode sym = e.keysym.sym;
    const int unshifted = sym > 0 && sym < 256 ? int(sym) : 0;
    return translator_.keyDown(int(e.keysym.scancode), sdlActionKey(sym), unshifted, modifiers);
}

KeyStrokes SdlKeys::textInput(const SDL_TextInputEvent& e, int modifiers) {
    return translator_.text(utf8CodePoints(e.text), modifiers);
}

KeyStrokes SdlKeys::keyUp(const SDL_KeyboardEvent& e, int modifiers) {
    return translator_.keyUp(int(e.keysym.scancode), sdlActionKey(e.keysym.sym), modifiers);
}

}  // namespace platform
