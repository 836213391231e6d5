/*
 * A fixed-size dialog whose constructor builds its controls from the core's form description.
 */
#pragma once

#include <QDialog>

#include <memory>

namespace skyvane::gui::qt {

class FormLayout;

// The About window.
class Form2Window : public QDialog {
    Q_OBJECT

public:
    explicit Form2Window(QWidget* parent = nullptr);
    // Defaulted in the .cpp, where FormLayout is complete and can be deleted.
    ~Form2Window() override;

protected:
    void changeEvent(QEvent* event) override;

private:
    std::unique_ptr<FormLayout> controls;
};

} // namespace skyvane::gui::qt
