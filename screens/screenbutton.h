#pragma once

// The look every button of the tutor's screens shares: bold Dialog 14 text in
// the window's colours, no border, bevel or focus ring, over the screen's
// stretched background, with a ring picture per state.
#include <memory>
#include <string>

#include "korvane/loadimage.h"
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
