#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class Form3;
}

namespace skyvane::ui {

// The Help window: three tabs of instructions.
class Form3 : public QDialog {
    Q_OBJECT

public:
    explicit Form3(QWidget* parent = nullptr);
    ~Form3() override;

private:
    std::unique_ptr<::Ui::Form3> ui;
};

} // namespace skyvane::ui
