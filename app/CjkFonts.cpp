/*
 * Builds a ranked list of font families for Chinese, Japanese and Korean text and registers it as
 * QFont substitutions. installCjkFallbacks gathers the system's families and passes them to
 * cjkFallbackFamilies, which ranks them from its two arguments alone. The substitution table is
 * process-wide, and reading the application's font needs a QApplication to exist first.
 */
#include "app/CjkFonts.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>

namespace {

// Widely packaged CJK families, in the order they are preferred.
const char* const kKnownFamilies[] = {
    "Noto Sans CJK SC",    "Noto Sans CJK JP",
    "Noto Sans CJK KR",    "Noto Sans CJK TC",
    "Source Han Sans SC",  "WenQuanYi Zen Hei",
    "WenQuanYi Micro Hei", "Droid Sans Fallback",
    "Microsoft YaHei",     "SimSun",
    "MS Gothic",           "Malgun Gothic",
};

} // namespace

QStringList cjkFallbackFamilies(const QStringList& available, const QStringList& cjkCapable) {
    QStringList families;
    for (const char* known : kKnownFamilies) {
        const QString name = QString::fromLatin1(known);
        // The name is added in this table's spelling, whatever case the system reports.
        if (available.contains(name, Qt::CaseInsensitive))
            families << name;
    }
    for (const QString& family : cjkCapable) {
        // With SimSun already taken, a cjkCapable list of "simsun" and "Other" adds only "Other".
        if (!families.contains(family, Qt::CaseInsensitive))
            families << family;
    }
    return families;
}

QStringList installCjkFallbacks() {
    QStringList cjk;
    for (const auto system : {QFontDatabase::SimplifiedChinese, QFontDatabase::Japanese,
                              QFontDatabase::Korean, QFontDatabase::TraditionalChinese}) {
        for (const QString& family : QFontDatabase::families(system)) {
            // A family that covers several scripts is reported once for each, so repeats are
            // dropped.
            if (!cjk.contains(family))
                cjk << family;
        }
    }
    const QStringList families = cjkFallbackFamilies(QFontDatabase::families(), cjk);
    if (families.isEmpty())
        return families;
    for (const QString& family : {QApplication::font().family(),
                                  QFontDatabase::systemFont(QFontDatabase::GeneralFont).family(),
                                  QStringLiteral("Sans Serif"), QStringLiteral("sans-serif")})
        QFont::insertSubstitutions(family, families);
    return families;
}
