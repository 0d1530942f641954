// Form pages bound to the key table: each row names a key and the control that edits it.
// A control writes into the document as the user changes it and shows the document's value
// whenever that changes (opening, another control). Each control's object name is its key.
#pragma once

#include "maker/SaverDocument.h"

#include <QWidget>
#include <functional>
#include <span>
#include <vector>

enum class TControlKind {
    Check,  // Boolean
    Spin,   // integer within Min..Max
    Line,   // one-line string
    Lines,  // string whose "$$" stands for a line break, edited as lines
    Colour, // 0x00BBGGRR colour
    Font,   // font family name
    Choice, // integer 0..n-1, one of Choices
};

// A control for a key; its label is the key table's (TSettingKey::Label).
struct TSettingRow {
    const char* Key;
    TControlKind Kind;
    int Min = 0;
    int Max = 0;
    std::vector<const char*> Choices = {};
    // The control is on only while this key holds OnlyWhenValue; nullptr: always on.
    const char* OnlyWhen = nullptr;
    int OnlyWhenValue = 0;
};

// The rows of each page.
std::span<const TSettingRow> ShowRows();
std::span<const TSettingRow> CaptionRows();
std::span<const TSettingRow> MusicRows();
std::span<const TSettingRow> ExitRows();
std::span<const TSettingRow> AboutRows();
std::span<const TSettingRow> TransitionRows();
std::span<const TSettingRow> PictureRows();

// The key of the table by name; nullptr for none.
const TSettingKey* FindSettingKey(const char* name);

// TColor (0x00BBGGRR) and QColor.
QColor ColourOf(TColor colour);
TColor TColorOf(const QColor& colour);

class TSettingsForm : public QWidget {
    Q_OBJECT
public:
    TSettingsForm(TSaverDocument* document, std::span<const TSettingRow> rows,
                  QWidget* parent = nullptr);

private:
    struct TBinding {
        const TSettingKey* Key;
        std::function<void()> Show; // document -> control
    };
    // A control on only while another key holds a value.
    struct TCondition {
        QWidget* Control;
        const TSettingKey* Key;
        int Value;
    };
    QWidget* MakeControl(const TSettingRow& row, const TSettingKey& key);
    void ShowAll();
    void ShowKey(const QString& key);
    void ShowConditions();

    TSaverDocument* FDocument;
    std::vector<TBinding> FBindings;
    std::vector<TCondition> FConditions;
    bool FShowing = false; // true while controls are filled from the document
};
