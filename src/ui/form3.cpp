/*
 * Builds the Help dialog: the generated layout comes first, then its labels get the credits texts
 * and Command1 closes it.
 */
#include "ui/form3.h"

#include "ui/credits.h"
#include "ui/twips.h"
#include "ui_Form3.h"

namespace skyvane::ui {

Form3::Form3(QWidget* parent) : QDialog(parent), ui(std::make_unique<::Ui::Form3>())
{
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    // Creates the widgets that the lines below fill.
    ui->setupUi(this);
    move(twips(2076), twips(408));
    ui->Label1_9->setText(credits::cacheFolderParagraph());
    ui->Label2_5->setText(credits::downloadParagraph());
    ui->Label2_7->setText(credits::authorEmailLine());
    ui->Label2_8->setText(credits::homePageLine());
    ui->Label2_9->setText(credits::latestVersionLine());
    ui->SSTab1->setCurrentIndex(0);
    connect(ui->Command1, &QPushButton::clicked, this, &QDialog::accept);
}

// Defined here, where ui_Form3.h makes Ui::Form3 complete, as unique_ptr needs to delete it.
Form3::~Form3() = default;

} // namespace skyvane::ui
