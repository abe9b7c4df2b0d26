// The save dialog, with the name the user typed taken as typed. Qt's own file dialog reads a
// double quote in its name box as the start of a list of quoted names, so `a"b.csv` would
// choose `b.csv`; here such a name is written as typed where file names may hold a double
// quote, and refused where they may not (Windows).
#pragma once

#include <QFileDialog>
#include <QString>

// Which characters file names may hold.
enum class FileNameRules {
    Posix,   // anything but "/" and the zero character
    Windows, // no double quote (nor < > | ? * :, which the dialog's own checks meet)
};

// The rules of the system the program runs on.
FileNameRules systemFileNameRules();

// What a name typed into a save dialog chooses.
struct TypedSavePath {
    QString path;    // the chosen file, with "/" separators; empty when refused
    QString refusal; // why the name cannot be used; empty when it can
};

// The file a name typed in `folder` chooses: the name as typed, put in the folder unless it is
// an absolute path, with "." and `defaultSuffix` added when its file name holds no ".".
TypedSavePath typedSavePath(const QString& folder, const QString& typed,
                            const QString& defaultSuffix, FileNameRules rules);

class SaveFileDialog : public QFileDialog {
    Q_OBJECT
public:
    SaveFileDialog(QWidget* parent, const QString& title, const QString& suggestedPath,
                   const QString& nameFilter, const QString& defaultSuffix);

    // The file the user chose once the dialog was accepted; empty otherwise.
    QString chosenPath() const;
    // Tests: the rules of another system.
    void setFileNameRules(FileNameRules rules) { rules_ = rules; }

public slots:
    // Takes over from Qt's dialog when the typed name holds a double quote: refuses it under
    // Windows rules, otherwise asks before replacing a file of that name and chooses it.
    void accept() override;

private:
    FileNameRules rules_;
    QString typedChoice_;
};
