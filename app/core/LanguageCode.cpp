/*
 * Holds the process language code in a static that starts as "zh". Codes are derived from locale
 * names by cutting at the first separator and mapping deprecated subtags through a fixed table.
 * setFromPlatform joins the two steps: it replaces the stored code with the platform locale's
 * subtag, or with "zh" when the platform reports none.
 */
#include "LanguageCode.h"

#include "Platform.h"

#include <QHash>
#include <algorithm>

namespace {

QString &storedCode()
{
    static QString code = QStringLiteral("zh");
    return code;
}

// Deprecated language subtags and their preferred values, from the IANA language subtag registry.
const QHash<QString, QString> &deprecatedSubtags()
{
    static const QHash<QString, QString> table{
        {"in", "id"},   {"iw", "he"},   {"ji", "yi"},   {"jw", "jv"},   {"mo", "ro"},   {"aam", "aas"},
        {"adp", "dz"},  {"aue", "ktz"}, {"ayx", "nun"}, {"bgm", "bcg"}, {"bjd", "drl"}, {"ccq", "rki"},
        {"cjr", "mom"}, {"cka", "cmr"}, {"cmk", "xch"}, {"coy", "pij"}, {"cqu", "quh"}, {"drh", "khk"},
        {"drw", "prs"}, {"gav", "dev"}, {"gfx", "vaj"}, {"ggn", "gvr"}, {"gti", "nyc"}, {"guv", "duz"},
        {"hrr", "jal"}, {"ibi", "opa"}, {"ilw", "gal"}, {"jeg", "oyb"}, {"kgc", "tdf"}, {"kgh", "kml"},
        {"koj", "kwv"}, {"krm", "bmf"}, {"ktr", "dtp"}, {"kvs", "gdj"}, {"kwq", "yam"}, {"kxe", "tvd"},
        {"kzj", "dtp"}, {"kzt", "dtp"}, {"lii", "raq"}, {"lmm", "rmx"}, {"meg", "cir"}, {"mst", "mry"},
        {"mwj", "vaj"}, {"myt", "mry"}, {"nad", "xny"}, {"ncp", "kdz"}, {"nnx", "ngv"}, {"nts", "pij"},
        {"oun", "vaj"}, {"pcr", "adx"}, {"pmc", "huw"}, {"pmu", "phr"}, {"ppa", "bfy"}, {"ppr", "lcq"},
        {"pry", "prt"}, {"puz", "pub"}, {"sca", "hle"}, {"skk", "oyb"}, {"tdu", "dtp"}, {"thc", "tpo"},
        {"thx", "oyb"}, {"tie", "ras"}, {"tkk", "twm"}, {"tlw", "weo"}, {"tmp", "tyj"}, {"tne", "kak"},
        {"tnf", "prs"}, {"tsf", "taj"}, {"uok", "ema"}, {"xba", "cax"}, {"xia", "acn"}, {"xkh", "waw"},
        {"xsj", "suj"}, {"ybd", "rki"}, {"yma", "lrr"}, {"ymt", "mtm"}, {"yos", "zom"}, {"yuu", "yug"},
    };
    return table;
}

} // namespace

namespace LanguageCode {

QString current()
{
    return storedCode();
}

void set(const QString &code)
{
    storedCode() = code;
}

void setFromPlatform()
{
    set(fromLocale(Platform::instance().preferredLocale()));
}

QString canonicalLanguageSubtag(const QString &subtag)
{
    const QString lower = subtag.toLower();
    // The subtag is lowercased before the lookup, so "IW" also maps. A subtag absent from the
    // table comes back lowercased, so "EN" gives "en".
    return deprecatedSubtags().value(lower, lower);
}

QString fromLocale(const std::optional<QString> &locale)
{
    // A missing or empty locale gives the same default as the stored code's starting value.
    if (!locale || locale->isEmpty())
        return QStringLiteral("zh");
    // The language subtag ends at the first separator of region, script, encoding or modifier.
    // Plain character code: a regular expression here would be the only one built at start.
    const auto separator = std::find_if(locale->cbegin(), locale->cend(), [](QChar c) {
        return c == u'-' || c == u'_' || c == u'.' || c == u'@';
    });
    // The separator's distance from the start is the subtag's length. For example, "en_US" stops
    // at index 2 and gives "en", while a name with no separator is used whole.
    return canonicalLanguageSubtag(locale->left(separator - locale->cbegin()));
}

} // namespace LanguageCode
