/*
 * A dialog that holds its controls through a pointer to a forward-declared type.
 */
#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class Form2;
}

namespace skyvane::gui::qt {

// The About window.
class Form2 : public QDialog {
    Q_OBJECT

public:
    explicit Form2(QWidget* parent = nullptr);
    // Defined where Ui::Form2 is complete, as unique_ptr's deletion requires.
    ~Form2() override;

protected:
    void changeEvent(QEvent* event) override;

private:
    std::unique_ptr<::Ui::Form2> controls;
};

} // namespace skyvane::gui::qt
