// The real platform services outside Windows.
#include "data/identity/FolderExists.h"
#include "data/identity/PlatformServices.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QStringList>

namespace {

bool isBlank(QChar c) {
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

int hexDigit(QChar c) {
    if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
        return c.unicode() - '0';
    if (c >= QLatin1Char('a') && c <= QLatin1Char('f'))
        return c.unicode() - 'a' + 10;
    if (c >= QLatin1Char('A') && c <= QLatin1Char('F'))
        return c.unicode() - 'A' + 10;
    return -1;
}

// The character of a one-letter escape such as \t, or a null character for none.
QChar namedEscape(QChar c) {
    static const char codes[][2] = {{'a', '\a'}, {'b', '\b'},  {'f', '\f'}, {'n', '\n'},
                                    {'r', '\r'}, {'t', '\t'},  {'v', '\v'}, {'"', '"'},
                                    {'?', '?'},  {'\'', '\''}, {'\\', '\\'}};
    for (const auto& code : codes) {
        if (c == QLatin1Char(code[0]))
            return QLatin1Char(code[1]);
    }
    return QChar();
}

// The text after the "=" of a line in QSettings' INI form, read as one string the way QSettings
// reads a single value: blanks around it go; double quotes are dropped and keep what they
// enclose as it is; a backslash starts an escape (\n and the other C letters, \x with hex
// digits, \ with octal digits; any other escaped character is dropped); a ";" outside quotes
// starts a comment; a leading "@@" stands for "@". Unlike QSettings, a comma is an ordinary
// character: QSettings would split the text there into a list and drop the blanks around each
// piece, turning "/srv/Smith, John" into "/srv/Smith,John".
QString unescapedValue(QStringView raw) {
    QString value;
    const qsizetype size = raw.size();
    qsizetype i = 0;
    qsizetype keep = 0; // trailing blanks before this length came from escapes; they stay
    bool inQuotes = false;
    bool quoted = false;
    const auto skipBlanks = [&] {
        while (i < size && isBlank(raw[i]))
            ++i;
        keep = value.size();
    };
    skipBlanks();
    while (i < size) {
        const QChar c = raw[i++];
        if (c == QLatin1Char('"')) {
            quoted = true;
            inQuotes = !inQuotes;
            if (!inQuotes)
                skipBlanks();
        } else if (c == QLatin1Char(';') && !inQuotes) {
            break;
        } else if (c != QLatin1Char('\\')) {
            value += c;
        } else if (i < size) {
            const QChar escaped = raw[i++];
            const QChar named = namedEscape(escaped);
            if (!named.isNull()) {
                value += named;
            } else if (escaped == QLatin1Char('x') && i < size && hexDigit(raw[i]) >= 0) {
                char16_t code = 0;
                for (; i < size && hexDigit(raw[i]) >= 0; ++i)
                    code = static_cast<char16_t>((code << 4) + hexDigit(raw[i]));
                value += QChar(code);
            } else if (escaped >= QLatin1Char('0') && escaped <= QLatin1Char('7')) {
                char16_t code = escaped.unicode() - '0';
                for (; i < size && raw[i] >= QLatin1Char('0') && raw[i] <= QLatin1Char('7'); ++i)
                    code = static_cast<char16_t>((code << 3) + (raw[i].unicode() - '0'));
                value += QChar(code);
            }
            keep = value.size();
        }
    }
    if (!quoted) {
        while (value.size() > keep && isBlank(value.back()))
            value.chop(1);
    }
    if (value.startsWith(QLatin1String("@@")))
        value.remove(0, 1);
    return value;
}

// The value of `key` ("group/name", or "name" outside any group) in a settings file in
// QSettings' INI form (UTF-8, "[group]" lines, "[General]" for no group, a backslash in a key
// standing for "/"); the empty text when the file or the key is missing. Names match with
// letter case, as in QSettings; of two lines for one key the last counts.
QString readConfString(const QString& fileName, const QString& key) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    QByteArray bytes = file.readAll();
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    const QString text = QString::fromUtf8(bytes);

    QString group;
    QString value;
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = start;
        while (end < text.size() && text[end] != QLatin1Char('\n') &&
               text[end] != QLatin1Char('\r'))
            ++end;
        const QStringView line = QStringView(text).mid(start, end - start).trimmed();
        start = end + 1;
        if (line.startsWith(QLatin1Char('['))) {
            const qsizetype close = line.indexOf(QLatin1Char(']'));
            const QString name =
                line.mid(1, close < 0 ? line.size() - 1 : close - 1).trimmed().toString();
            group = name.compare(QLatin1String("General"), Qt::CaseInsensitive) == 0
                        ? QString()
                        : name + QLatin1Char('/');
            continue;
        }
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals <= 0 || line.startsWith(QLatin1Char(';')))
            continue;
        QString name = group + line.left(equals).trimmed().toString();
        name.replace(QLatin1Char('\\'), QLatin1Char('/'));
        if (name == key)
            value = unescapedValue(line.mid(equals + 1));
    }
    return value;
}

class UnixPlatformServices final : public AppPlatformServices {
public:
    // There is no all-users documents folder outside Windows.
    bool commonDocumentsFolder(QString& /*folder*/) const override { return false; }

    // The machine-wide settings file that QSettings keeps for the product,
    // /etc/xdg/<maker>/<product>.conf, read by this program's own reader so that a value is the
    // one text it is, as the registry value it stands for on Windows.
    QString machineSetting(const QString& maker, const QString& product, const QString& subKey,
                           const QString& valueName) const override {
        const QString fileName =
            QSettings(QSettings::NativeFormat, QSettings::SystemScope, maker, product).fileName();
        const QString key = subKey.isEmpty() ? valueName : subKey + QLatin1Char('/') + valueName;
        return readConfString(fileName, key);
    }

    QString programFilePath() const override {
        QString self = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
        if (!self.isEmpty())
            return self;
        return QCoreApplication::instance() != nullptr ? QCoreApplication::applicationFilePath()
                                                       : QString();
    }

    bool folderExists(const QString& path) const override {
        return folderExistsFollowingLinks(path);
    }

    // $XDG_CONFIG_HOME/<maker>/, else ~/.config/<maker>/: where QSettings keeps a user's
    // settings of the maker's programs.
    QString userSettingsFolder(const QString& maker, const QString& /*product*/) const override {
        const QString config =
            QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
        if (config.isEmpty())
            return {};
        return config + QLatin1Char('/') + maker + QLatin1Char('/');
    }
};

} // namespace

const AppPlatformServices& realPlatformServices() {
    static const UnixPlatformServices services;
    return services;
}
