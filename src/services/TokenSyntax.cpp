/*
 * Finds personalisation tokens in a text and replaces them. find_next is the one scanner: extract
 * and both replace overloads call it repeatedly, each time from the end of the previous match, so
 * they agree on what a token is. Positions count UTF-16 units, and a letter outside the basic
 * plane takes two of them.
 */
#include "services/TokenSyntax.h"

namespace brevlon {

namespace {

// Length (1 or 2 UTF-16 units) of the word character at i, or 0 when the
// character there is not a letter, digit or underscore.
qsizetype word_char_length(QStringView text, qsizetype i) {
    // The caller must make sure that i is less than the size of the text.
    const QChar c = text[i];
    if (c.unicode() < 0x80) {
        const char16_t u = c.unicode();
        return ((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_') ? 1 : 0;
    }
    // A surrogate pair has to be judged as one character, since neither half is a letter by
    // itself.
    if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
        const char32_t ucs4 = QChar::surrogateToUcs4(c, text[i + 1]);
        return QChar::isLetterOrNumber(ucs4) ? 2 : 0;
    }
    return c.isLetterOrNumber() ? 1 : 0;
}

// Works with any map that offers constFind and constEnd, which lets the hash and map overloads
// share it.
template <class Map> QString replace_tokens(QStringView text, const Map& values, QStringList* missing) {
    TokenSyntax::Match match = TokenSyntax::find_next(text, 0);
    if (match.begin < 0)
        return text.toString();
    QString out;
    out.reserve(text.size() + text.size() / 4);
    qsizetype pos = 0;
    while (match.begin >= 0) {
        out.append(text.mid(pos, match.begin - pos));
        const QString name = match.name.toString();
        const auto it = values.constFind(name);
        if (it != values.constEnd()) {
            // The search goes on in the source text, not in out, so a value that itself contains
            // "{{email}}" is inserted literally and not expanded.
            out.append(*it);
        } else {
            out.append(text.mid(match.begin, match.end - match.begin));
            if (missing && !missing->contains(name))
                missing->append(name);
        }
        pos = match.end;
        match = TokenSyntax::find_next(text, pos);
    }
    out.append(text.mid(pos));
    return out;
}

} // namespace

TokenSyntax::Match TokenSyntax::find_next(QStringView text, qsizetype from) {
    const qsizetype size = text.size();
    // Single-character search is much faster than a two-character needle.
    qsizetype open = text.indexOf(u'{', from);
    while (open >= 0 && open + 1 < size) {
        if (text[open + 1] != u'{') {
            // The character at open + 1 is known not to be a brace, so the next candidate is at
            // open + 2 or later.
            open = text.indexOf(u'{', open + 2);
            continue;
        }
        qsizetype i = open + 2;
        while (i < size) {
            const qsizetype n = word_char_length(text, i);
            if (n == 0)
                break;
            i += n;
        }
        // Needs at least one word character and both closing braces. In "{{{name}}}" the attempt
        // at 0 fails on the third brace; the one at 1 succeeds with begin 1 and end 9, which
        // leaves the outer braces in the text. The name is a view into that text and is valid only
        // as long as the text is.
        if (i > open + 2 && i + 1 < size && text[i] == u'}' && text[i + 1] == u'}')
            return {open, i + 2, text.mid(open + 2, i - open - 2)};
        // "{{{name}}}" holds a token one brace further on.
        open = open + 1;
    }
    return {};
}

QStringList TokenSyntax::extract(QStringView text) {
    QStringList names;
    for (Match m = find_next(text, 0); m.begin >= 0; m = find_next(text, m.end)) {
        const QString name = m.name.toString();
        if (!names.contains(name))
            names.append(name);
    }
    return names;
}

bool TokenSyntax::is_token_name(QStringView name) {
    if (name.isEmpty())
        return false;
    for (qsizetype i = 0; i < name.size();) {
        const qsizetype n = word_char_length(name, i);
        if (n == 0)
            return false;
        i += n;
    }
    return true;
}

bool TokenSyntax::has_letter_or_digit(QStringView name) {
    for (qsizetype i = 0; i < name.size();) {
        const qsizetype n = word_char_length(name, i);
        if (n > 0 && name[i] != u'_')
            return true;
        // Characters that are not word characters are stepped over singly, so the index always
        // advances and the loop ends.
        i += n > 0 ? n : 1;
    }
    return false;
}

QString TokenSyntax::replace(QStringView text, const QHash<QString, QString>& values, QStringList* missing) {
    return replace_tokens(text, values, missing);
}

QString TokenSyntax::replace(QStringView text, const QMap<QString, QString>& values, QStringList* missing) {
    return replace_tokens(text, values, missing);
}

} // namespace brevlon
