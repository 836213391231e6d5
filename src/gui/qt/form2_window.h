#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class Form2;
}

namespace skyvane::gui::qt {

// The About window.
class Form2Window : public QDialog {
    Q_OBJECT

public:
    explicit Form2Window(QWidget* parent = nullptr);
    ~Form2Window() override;

protected:
    void changeEvent(QEvent* event) override;

private:
    std::unique_ptr<::Ui::Form2> controls;
};

} // namespace skyvane::gui::qt
