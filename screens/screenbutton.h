#pragma once

// The look every button of the tutor's screens shares: bold Dialog 14 text in
// the window's colours, no border, bevel or focus ring, over the screen's
// stretched background, with a ring picture per state.
#include <memory>
#include <string>

#include "korvane/label.h"
#include "korvane/loadimage.h"
#include "korvane/panels.h"
#include "korvane/textbutton.h"
#include "platform/component.h"
#include "screens/tutorwindow.h"

// A button styled for a screen whose background picture is back, shown
// continued from top. Enter and Space do not press it unless keysPress is set.
std::unique_ptr<korvane::TextButton> makeScreenButton(const std::string& text, const TutorWindow& tutor,
                                                      std::shared_ptr<korvane::LoadImage> back,
                                                      platform::Container* top, bool keysPress = false);

// The big (138 x 43) or little (71 x 32) ring pictures, set for the normal,
// pointed-at and pressed looks.
enum class RingSize { Big, Little };
void addRingImages(korvane::TextButton& button, const TutorWindow& tutor, RingSize size);
// Centres and stretches the ring to size.
void alignRing(korvane::TextButton& button, RingSize size);

// The bottom row's way back to the main menu and way out, on the
// introduction and drill screens.
inline constexpr const char* MAIN_TEXT = "Main";
inline constexpr const char* EXIT_TEXT = "Exit";
inline constexpr const char* MAIN_PLACE = "7% 88% 24% 96%";
inline constexpr const char* EXIT_PLACE = "76% 88% 93% 96%";

// How every screen begins: portions of its size for its children, the
// window's ground colour, and the screen's background picture stretched over
// the whole screen.
void prepareScreen(korvane::BackPanel& screen, std::shared_ptr<korvane::LoadImage> back);
// A screen's title, bold Dialog 16 in the window's text colour, centred over
// the continued background, added at the place.
korvane::BackLabel* addScreenTitle(korvane::BackPanel& screen, const TutorWindow& tutor,
                                   std::shared_ptr<korvane::LoadImage> back, const std::string& text,
                                   const char* place);
