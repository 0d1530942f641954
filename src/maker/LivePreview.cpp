#include "maker/LivePreview.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>

namespace {

// The keys ApplySettings copies into the component, and the lists a driver starts from
// (a tick on an empty list leaves the driver stopped for good).
const char* const kCreationKeys[] = {
    "StetchImage", "BackgroundColor", "EffectSpeed",   "Position",  "X",
    "Y",           "FontName",        "FontSize",      "FontColor", "FontBold",
    "FontItalic",  "FontUnderline",   "FontStrikeout", "Pictures",  "ImageEncrypt",
    "SmoothScaling",
};

constexpr int kRestartDelayMs = 300;

} // namespace

void ApplyValuesToShow(const TSaverDocument& document) {
    const QStringList pictures = Settings.PictureList, music = Settings.MusicList;
    Settings = document.Values();
    Settings.PictureList = pictures;
    Settings.MusicList = music;
    SaverFolder = document.Folder();
    Settings.TempImageFile = SaverFolder + QStringLiteral("tempimagefile");
    // The preview shows the files as they are: the saver's own copies are scrambled as last
    // saved (a save turns them when the flag changes), every other picture is plain.
    bool scrambled = !Settings.PictureList.isEmpty();
    for (const QString& picture : Settings.PictureList)
        scrambled = scrambled && document.IsScrambledPicture(QFileInfo(picture).absoluteFilePath());
    Settings.ImageEncrypt = scrambled;
}

void ApplyToShow(const TSaverDocument& document) {
    Settings.PictureList = document.ResolvedPictures();
    Settings.MusicList = document.ResolvedMusic();
    ApplyValuesToShow(document);
}

QSize TLivePreview::ShowScreen() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry().size() * screen->devicePixelRatio() : QSize(1920, 1080);
}

void TLivePreview::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const QSize place = ShowScreen().scaled(size(), Qt::KeepAspectRatio);
    FScreen->setGeometry(QRect(QPoint((width() - place.width()) / 2,
                                      (height() - place.height()) / 2),
                               place));
}

bool TLivePreview::ReadAtCreation(const QString& key) {
    for (const char* k : kCreationKeys)
        if (key == QLatin1String(k)) return true;
    return false;
}

TLivePreview::TLivePreview(TSaverDocument* document, QWidget* parent)
    : QWidget(parent), FDocument(document) {
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::black);
    setPalette(p);
    setMinimumSize(240, 180);
    FScreen = new QWidget(this);
    FRestartSoon.setSingleShot(true);
    FRestartSoon.setInterval(kRestartDelayMs);
    connect(&FRestartSoon, &QTimer::timeout, this, &TLivePreview::Restart);
    connect(document, &TSaverDocument::Changed, this, &TLivePreview::Changed);
    connect(document, &TSaverDocument::Reset, this, [this] { FRestartSoon.start(); });
    Restart();
}

TLivePreview::~TLivePreview() {
    // Nothing may restart a preview being torn down.
    FRestartSoon.stop();
    Stop();
}

void TLivePreview::Changed(const QString& key) {
    if (key == QLatin1String("Pictures") || key == QLatin1String("Music"))
        ApplyToShow(*FDocument);
    else
        ApplyValuesToShow(*FDocument);
    if (ReadAtCreation(key)) FRestartSoon.start();
}

void TLivePreview::Stop() {
    if (!FDriver) return;
    FDriver->Halt();
    delete FDriver->Viewer.data();
    FDriver.reset();
}

void TLivePreview::Restart() {
    FRestartSoon.stop();
    Stop();
    if (!FDocument) return; // the document went first: nothing is left to show
    ApplyToShow(*FDocument);
    FDriver = TRunOrvelscreen::Create(FScreen, false, ShowScreen());
    ++FRestarts;
}

void TLivePreview::PlayEffect(int effect) {
    if (!FDriver || !FDriver->Viewer) return;
    FDriver->ChosenEffect = effect;
    FDriver->TickNow();
}
