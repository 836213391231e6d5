/*
 * A resizable dialog that stretches its tabs and shifts its button by the window's growth.
 */
#pragma once

#include <QDialog>

#include <memory>

namespace skyvane::gui::qt {

class FormLayout;

// The Help window: three tabs of instructions.
class Form3Window : public QDialog {
    Q_OBJECT

public:
    explicit Form3Window(QWidget* parent = nullptr);
    ~Form3Window() override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    std::unique_ptr<FormLayout> controls;
    // Growth is size() minus this; showEvent adds the height the tab row covers.
    QSize drawn_;
    QRect tabs_;
    QRect thanks_;
    // Set at the first show, so that later ones don't add that height again.
    bool framesPlaced_ = false;
};

} // namespace skyvane::gui::qt
