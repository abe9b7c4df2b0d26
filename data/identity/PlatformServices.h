// What the program asks of the operating system to find its identity and data folder.
// Behind an interface so the resolution can be exercised without touching the real system.
#pragma once

#include <QString>

class AppPlatformServices {
public:
    virtual ~AppPlatformServices() = default;

    // The all-users documents folder without a trailing separator. Returns false when the
    // system has none (never creates it).
    virtual bool commonDocumentsFolder(QString& folder) const = 0;

    // A text value from the machine-wide settings of a product: on Windows the registry value
    // HKEY_LOCAL_MACHINE\SOFTWARE\<maker>\<product>\<subKey>, <valueName>. A missing key or
    // value reads as the empty text.
    virtual QString machineSetting(const QString& maker, const QString& product,
                                   const QString& subKey, const QString& valueName) const = 0;

    // The full path of the running program's own file.
    virtual QString programFilePath() const = 0;

    // Whether a folder exists at the path; a link is followed to its target.
    virtual bool folderExists(const QString& path) const = 0;

    // The folder for this user's own settings of a product, ending with the separator, which
    // may not exist yet: on Windows %APPDATA%\<maker>\<product>\, elsewhere the user's
    // configuration folder ($XDG_CONFIG_HOME, else ~/.config) followed by <maker>/, one folder
    // per maker as QSettings keeps it. Empty when the system gives this user none, which is
    // also what services that do not say otherwise answer.
    virtual QString userSettingsFolder(const QString& maker, const QString& product) const;

    // Whether this user may create a file in the folder. Answered from the file system's own
    // permissions unless a system says otherwise.
    virtual bool mayCreateFileIn(const QString& folder) const;
};

// The real services of this operating system.
const AppPlatformServices& realPlatformServices();

// The services in use: the real ones unless a test has put others in place.
const AppPlatformServices& platformServices();

// Puts services in place of the real ones; nullptr restores the real ones. The caller keeps
// ownership and must keep the object alive while it is in place.
void setPlatformServices(const AppPlatformServices* services);

// Puts services in place for the lifetime of the guard, then restores the previous ones.
class ScopedPlatformServices {
public:
    explicit ScopedPlatformServices(const AppPlatformServices& services);
    ~ScopedPlatformServices();
    ScopedPlatformServices(const ScopedPlatformServices&) = delete;
    ScopedPlatformServices& operator=(const ScopedPlatformServices&) = delete;

private:
    const AppPlatformServices* previous_;
};

// The platform's folder separator as text ("/" on Linux, "\" on Windows).
QString pathDelimiter();

// The folder of the program's own file, ending with the separator.
QString programFolder();

// A file name without a folder is looked for in the program's folder first, as the Windows
// loader looks for a module; a name with a folder, or one not there, is returned as it is.
QString locateBesideProgram(const QString& fileName);
