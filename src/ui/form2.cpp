#include "ui/form2.h"

#include "ui/credits.h"
#include "ui/twips.h"
#include "ui_Form2.h"

namespace skyvane::ui {

Form2::Form2(QWidget* parent) : QDialog(parent), ui(std::make_unique<::Ui::Form2>())
{
    // A fixed dialog border without minimize or maximize buttons; as a dialog of the settings
    // window it gets no taskbar entry of its own.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    ui->setupUi(this);
    setFixedSize(size());
    move(twips(2664), twips(2100));
    ui->Label1->setText(credits::authorCredit());
    ui->Label4->setText(credits::passingOnNotice());
    ui->Label5->setText(credits::commentsInvitation());
    ui->Label7->setText(credits::trademarkNotice());
    connect(ui->Command1, &QPushButton::clicked, this, &QDialog::accept);
}

Form2::~Form2() = default;

} // namespace skyvane::ui
