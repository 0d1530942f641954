// The help F1 opens: the section of the maker's manual page (docs/man/imagesaver-maker.1.md,
// built into the program, so help and manual page are one text) for the page shown.
#pragma once

#include <QDialog>
#include <QString>

class QTextBrowser;

// The manual page's Markdown text.
QString MakerManual();
// The section of `manual` headed "## heading", without its heading, up to the next heading
// of any level; empty when there is none.
QString ManualSection(const QString& manual, const QString& heading);

// A window beside the maker's that shows one section at a time.
class THelpWindow : public QDialog {
    Q_OBJECT
public:
    explicit THelpWindow(QWidget* parent = nullptr);
    // Shows the manual's section headed `heading`, titled `title` (the page's name as shown).
    void ShowSection(const QString& heading, const QString& title);
    QTextBrowser* Browser() const { return FBrowser; }

private:
    QTextBrowser* FBrowser;
};
