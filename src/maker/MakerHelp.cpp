/*
 * Shows the maker's manual one section at a time: MakerManual reads the Markdown built into the
 * program as a Qt resource, ManualSection cuts out the lines under one "## " heading, and
 * THelpWindow shows that text under its own heading in a text browser.
 */
#include "maker/MakerHelp.h"

#include <QDialogButtonBox>
#include <QFile>
#include <QTextBrowser>
#include <QVBoxLayout>

QString MakerManual() {
    QFile file(QStringLiteral(":/manual/imagesaver-maker.1.md"));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

QString ManualSection(const QString& manual, const QString& heading) {
    const QStringList lines = manual.split(u'\n');
    const QString start = QStringLiteral("## ") + heading;
    qsizetype first = 0;
    while (first < lines.size() && lines[first].trimmed() != start) ++first;
    if (first == lines.size()) return {};
    // Any line starting with '#' ends the section, so "## Pictures", "Text", "### More" yields
    // just "Text".
    qsizetype end = first + 1;
    while (end < lines.size() && !lines[end].startsWith(u'#')) ++end;
    return lines.mid(first + 1, end - first - 1).join(u'\n').trimmed();
}

THelpWindow::THelpWindow(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("helpWindow"));
    FBrowser = new QTextBrowser(this);
    FBrowser->setObjectName(QStringLiteral("help"));
    FBrowser->setAccessibleName(tr("Help"));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(FBrowser);
    layout->addWidget(buttons);
    resize(520, 420);
}

void THelpWindow::ShowSection(const QString& heading, const QString& title) {
    setWindowTitle(tr("Help: %1").arg(title));
    const QString text = ManualSection(MakerManual(), heading);
    // ManualSection drops the heading, so the title as shown takes its place.
    FBrowser->setMarkdown(QStringLiteral("## %1\n\n%2").arg(title, text));
    // Raising and activating brings back a window that is already open behind the maker.
    show();
    raise();
    activateWindow();
}
