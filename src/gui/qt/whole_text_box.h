#pragma once

class QLineEdit;

namespace skyvane::gui::qt {

// For a text box of the drawn height, which suits the program's 8-point text and most styles: a
// style that keeps more room inside its frame (Adwaita's keeps 2 pixels above and below the
// text of a box 19 pixels tall, which is shorter than it would make it) leaves the text less
// than its height and cuts the descenders of "fall_day1.bmp". The text gets that room back, and
// reaches into the frame if it must, as far as it needs and the box allows, whatever style or
// font the box gets later. No report of the fault in Adwaita or Qt has been found to cite; the
// canary StockQt.AdwaitaStillCutsTheTextOfABoxOfTheDrawnHeight (tests/gui/qt/stock_qt_test.cpp)
// fails once a stock box of the drawn height shows the whole text, and this can go then.
void keepTextWhole(QLineEdit* box);

} // namespace skyvane::gui::qt
