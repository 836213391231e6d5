// Asks stock Qt, with none of the program's work-arounds, one question whose answer a
// work-around stands in for, and prints the answer; argv[1] says which:
//   word-at-end  the word at the end of "/cache/fall_day1.bmp", from Qt's own text interface
//                of a QLineEdit, as "START END WORD" (Qt 6.4 never answers)
//   word-inside  the same for the word at offset 10, which Qt 6.4 answers
//   attributes   the attribute run at offset 1 of "10" from the same interface, "START END"
// A process of its own, so that a question that never ends can be ended from outside.
#include <QAccessible>
#include <QApplication>
#include <QLineEdit>

#include <cstdio>
#include <cstring>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    if (argc != 2)
        return 2;
    QLineEdit box;
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(&box);
    QAccessibleTextInterface* text = face ? face->textInterface() : nullptr;
    if (!text) {
        std::puts("no text interface");
        return 1;
    }
    int start = -1;
    int end = -1;
    const bool atEnd = std::strcmp(argv[1], "word-at-end") == 0;
    if (atEnd || std::strcmp(argv[1], "word-inside") == 0) {
        box.setText(QStringLiteral("/cache/fall_day1.bmp"));
        const QString word =
            text->textAtOffset(atEnd ? 20 : 10, QAccessible::WordBoundary, &start, &end);
        std::printf("%d %d %s\n", start, end, word.toUtf8().constData());
    } else if (std::strcmp(argv[1], "attributes") == 0) {
        box.setText(QStringLiteral("10"));
        text->attributes(1, &start, &end);
        std::printf("%d %d\n", start, end);
    } else {
        return 2;
    }
    return 0;
}
