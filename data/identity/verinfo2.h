// TEPInfoExe: reads the version values of an executable file.
#pragma once

#include <QObject>
#include <QString>

class TEPInfoExe : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString LangId READ LangId WRITE setLangId)
    Q_PROPERTY(QString ExeName READ ExeName WRITE setExeName)
    Q_PROPERTY(QString CompanyName READ CompanyName)
    Q_PROPERTY(QString FileDescription READ FileDescription)
    Q_PROPERTY(QString FileVersion READ FileVersion)
    Q_PROPERTY(QString InternalName READ InternalName)
    Q_PROPERTY(QString LegalCopyright READ LegalCopyright)
    Q_PROPERTY(QString LegalTradeMarks READ LegalTradeMarks)
    Q_PROPERTY(QString ProductName READ ProductName)
    Q_PROPERTY(QString Comments READ Comments)
    Q_PROPERTY(QString LastCompiledTime READ LastCompiledTime)

public:
    explicit TEPInfoExe(QObject* owner = nullptr);

    // The language part of the string table's name, four hex digits; "0409" at first.
    QString LangId() const { return FLangId; }
    void setLangId(const QString& langId) { FLangId = langId; }

    // The file whose version values are read; a bare name is looked for in the program's
    // folder first.
    QString ExeName() const { return FExeName; }
    void setExeName(const QString& exeName) { FExeName = exeName; }

    // Reads the values of table <LangId>04E4 of ExeName. A file without version values leaves
    // every value as it was; a value missing from the table becomes empty. Never fails.
    void Execute();

    QString CompanyName() const { return FCompanyName; }
    QString FileDescription() const { return FFileDescription; }
    QString FileVersion() const { return FFileVersion; }
    QString InternalName() const { return FInternalName; }
    QString LegalCopyright() const { return FLegalCopyright; }
    QString LegalTradeMarks() const { return FLegalTradeMarks; }
    QString ProductName() const { return FProductName; }
    QString Comments() const { return FComments; }
    QString LastCompiledTime() const { return FLastCompiledTime; }

private:
    QString FLangId;
    QString FExeName;
    QString FCompanyName;
    QString FFileDescription;
    QString FFileVersion;
    QString FInternalName;
    QString FLegalCopyright;
    QString FLegalTradeMarks;
    QString FProductName;
    QString FComments;
    QString FLastCompiledTime;
};
