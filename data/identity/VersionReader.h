// The version reader: reads the version values of an executable file.
#pragma once

#include <QObject>
#include <QString>

class VersionReader : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString langId READ langId WRITE setLangId)
    Q_PROPERTY(QString exeName READ exeName WRITE setExeName)
    Q_PROPERTY(QString companyName READ companyName)
    Q_PROPERTY(QString fileDescription READ fileDescription)
    Q_PROPERTY(QString fileVersion READ fileVersion)
    Q_PROPERTY(QString internalName READ internalName)
    Q_PROPERTY(QString legalCopyright READ legalCopyright)
    Q_PROPERTY(QString legalTradeMarks READ legalTradeMarks)
    Q_PROPERTY(QString productName READ productName)
    Q_PROPERTY(QString comments READ comments)
    Q_PROPERTY(QString lastCompiledTime READ lastCompiledTime)

public:
    explicit VersionReader(QObject* owner = nullptr);

    // The language part of the string table's name, four hex digits; "0409" at first.
    QString langId() const { return langId_; }
    void setLangId(const QString& langId) { langId_ = langId; }

    // The file whose version values are read; a bare name is looked for in the program's
    // folder first.
    QString exeName() const { return exeName_; }
    void setExeName(const QString& exeName) { exeName_ = exeName; }

    // Reads the values of table <langId>04E4 of exeName. A file without version values leaves
    // every value as it was; a value missing from the table becomes empty. Never fails.
    void read();

    QString companyName() const { return companyName_; }
    QString fileDescription() const { return fileDescription_; }
    QString fileVersion() const { return fileVersion_; }
    QString internalName() const { return internalName_; }
    QString legalCopyright() const { return legalCopyright_; }
    QString legalTradeMarks() const { return legalTradeMarks_; }
    QString productName() const { return productName_; }
    QString comments() const { return comments_; }
    QString lastCompiledTime() const { return lastCompiledTime_; }

private:
    QString langId_;
    QString exeName_;
    QString companyName_;
    QString fileDescription_;
    QString fileVersion_;
    QString internalName_;
    QString legalCopyright_;
    QString legalTradeMarks_;
    QString productName_;
    QString comments_;
    QString lastCompiledTime_;
};
