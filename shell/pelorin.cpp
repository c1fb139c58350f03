#include "shell/pelorin.h"

LoadFrame* Pelorin::loadFrame = nullptr;
TutorFrame* Pelorin::tutorFrame = nullptr;
Pelorin* Pelorin::thisApplet = nullptr;
korvane::TextButton* Pelorin::statusButton = nullptr;

std::shared_ptr<VocabWords> Pelorin::theVocabulary;
std::shared_ptr<VocabWords> Pelorin::thePhonetics;
std::shared_ptr<VocabWords> Pelorin::theDeterminants;
std::shared_ptr<VocabWords> Pelorin::theTransliterate;
std::shared_ptr<IntroText> Pelorin::theIntroduction;

std::shared_ptr<korvane::LoadImage> Pelorin::iconImage;
ImageTable Pelorin::theImages;
int Pelorin::numGlyphs = 0;
