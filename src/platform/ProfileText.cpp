/*
 * Splits profile text into lines, each held as offsets into the text plus a view of its name, and
 * works out single-replacement edits to that text. ParseLines cuts at each '\n' and hands every
 * line to ParseLine; FindSection, SectionEnd and FindKey then scan those lines, comparing names
 * without regard to case, and the first match wins. ValueEdit turns one key write into a TEdit.
 * After that edit is applied, EditedLines parses again only the lines it touched, shifts the rest
 * by the length change and points their names into the new text. WithSectionKeys rebuilds the
 * whole text instead, and because the names view the text they were parsed from, that text must
 * outlive its lines.
 */
#include "platform/ProfileText.h"

namespace {

// Used only when no line of the text has a line end, as in an empty text or a single unterminated
// line.
const QString kDefaultLineEnd = QStringLiteral("\r\n");

// A carriage return counts as a blank so that a stray one (a "\r\r\n" line end, or one at
// the end of the file) never becomes part of a name or a value.
bool IsBlank(QChar c) {
    return c == u' ' || c == u'\t' || c == u'\r';
}

// [begin, end) of text with the blanks at both ends removed.
void TrimSpan(QStringView text, qsizetype& begin, qsizetype& end) {
    while (begin < end && IsBlank(text[begin])) ++begin;
    while (end > begin && IsBlank(text[end - 1])) --end;
}

// Begin..End is the line without its line end and Next is where the following line starts. A blank
// line or one starting with ';' is returned with TLine's default kind. For example, "  [ Main ]  "
// becomes a section named "Main".
TLine ParseLine(QStringView text, qsizetype begin, qsizetype end, qsizetype next) {
    TLine line;
    line.Begin = begin;
    line.End = end;
    line.Next = next;
    qsizetype b = begin, e = end;
    TrimSpan(text, b, e);
    line.IsBlank = b == e;
    if (line.IsBlank || text[b] == u';') return line;
    const QStringView content = text.sliced(b, e - b);
    if (content[0] == u'[') {
        // The last ']' closes the name, so "[a]b]" names "a]b". A '[' with no ']' after it falls
        // through and is parsed as a key.
        const qsizetype close = content.lastIndexOf(u']');
        if (close > 0) {
            qsizetype nb = b + 1, ne = b + close;
            TrimSpan(text, nb, ne);
            line.Kind = TLineKind::Section;
            line.Name = text.sliced(nb, ne - nb);
            return line;
        }
    }
    // Only the first '=' splits the line, so "a=b=c" has the name "a" and the value "b=c".
    const qsizetype equals = content.indexOf(u'=');
    qsizetype nb = b, ne = equals < 0 ? e : b + equals;
    TrimSpan(text, nb, ne);
    if (nb == ne) return line; // "=value": a key without a name is no key
    line.Kind = TLineKind::Key;
    line.Name = text.sliced(nb, ne - nb);
    line.NameEnd = ne;
    line.HasEquals = equals >= 0;
    // Without an '=' the value is the empty span at the trimmed end of the line.
    line.ValueBegin = line.ValueEnd = e;
    if (line.HasEquals) {
        line.ValueBegin = b + equals + 1;
        TrimSpan(text, line.ValueBegin, line.ValueEnd);
    }
    return line;
}

bool SameName(QStringView a, QStringView b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Moves lines parsed in `from` by `delta` characters, to where they stand in `to`.
void Move(std::vector<TLine>::iterator begin, std::vector<TLine>::iterator end, const QString& from,
          const QString& to, qsizetype delta) {
    for (auto line = begin; line != end; ++line) {
        line->Begin += delta;
        line->End += delta;
        line->Next += delta;
        line->NameEnd += delta;
        line->ValueBegin += delta;
        line->ValueEnd += delta;
        // Lines without a name hold a null view and keep it. Any other name is re-aimed at the
        // same offset in `to`, because a view into `from` would dangle once that string goes.
        if (!line->Name.isNull())
            line->Name = QStringView(
                to.constData() + (line->Name.data() - from.constData()) + delta, line->Name.size());
    }
}

QString LineEndOf(const QString& text, const std::vector<TLine>& lines) {
    for (const TLine& line : lines)
        if (line.Next > line.End) return text.sliced(line.End, line.Next - line.End);
    return kDefaultLineEnd;
}

} // namespace

QStringView TrimBlanks(QStringView name) {
    qsizetype b = 0, e = name.size();
    TrimSpan(name, b, e);
    return name.sliced(b, e - b);
}

void ParseLinesInto(QStringView text, qsizetype begin, qsizetype stop, std::vector<TLine>& lines) {
    while (begin < stop) {
        qsizetype newline = text.indexOf(u'\n', begin);
        qsizetype next = newline < 0 ? text.size() : newline + 1;
        qsizetype end = newline < 0 ? text.size() : newline;
        // A '\r' is stripped only before a '\n', so a lone '\r' at the end of the text stays
        // inside the line, where IsBlank trims it away.
        if (end > begin && text[end - 1] == u'\r' && newline >= 0) --end;
        lines.push_back(ParseLine(text, begin, end, next));
        begin = next;
    }
}

std::vector<TLine> ParseLines(QStringView text) {
    std::vector<TLine> lines;
    lines.reserve(size_t(text.count(u'\n')) + 1);
    ParseLinesInto(text, 0, text.size(), lines);
    return lines;
}

qsizetype FindSection(const std::vector<TLine>& lines, QStringView section) {
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i].Kind == TLineKind::Section && SameName(lines[i].Name, section))
            return qsizetype(i);
    return -1;
}

qsizetype SectionEnd(const std::vector<TLine>& lines, qsizetype header) {
    qsizetype i = header + 1;
    while (i < qsizetype(lines.size()) && lines[size_t(i)].Kind != TLineKind::Section) ++i;
    // Either the index of the next section header or lines.size().
    return i;
}

qsizetype FindKey(const std::vector<TLine>& lines, QStringView section, QStringView key) {
    const qsizetype header = FindSection(lines, section);
    if (header < 0) return -1;
    const qsizetype end = SectionEnd(lines, header);
    for (qsizetype i = header + 1; i < end; ++i)
        if (lines[size_t(i)].Kind == TLineKind::Key && SameName(lines[size_t(i)].Name, key))
            return i;
    return -1;
}

TEdit ValueEdit(const QString& text, const std::vector<TLine>& lines, const QString& section,
                const QString& key, const QString& value) {
    const QString eol = LineEndOf(text, lines);
    const QString keyLine = key + u'=' + value;
    const qsizetype header = FindSection(lines, section);
    if (header < 0) {
        QString added;
        if (!lines.empty()) {
            // An unterminated last line first needs its own end, and then a blank line sets the
            // new section apart. For example, "a=1" plus section S and k=v gives
            // "a=1\r\n\r\n[S]\r\nk=v\r\n".
            if (lines.back().Next == lines.back().End) added += eol; // unterminated last line
            if (!lines.back().IsBlank) added += eol;
        }
        return {text.size(), 0, added + u'[' + section + u']' + eol + keyLine + eol};
    }
    const qsizetype k = FindKey(lines, section, key);
    if (k >= 0) {
        const TLine& line = lines[size_t(k)];
        // Only the trimmed value span is replaced, so the blanks around it stay. A key without '='
        // gets "=value" in place of everything from its name's end to the line end.
        if (line.HasEquals) return {line.ValueBegin, line.ValueEnd - line.ValueBegin, value};
        return {line.NameEnd, line.End - line.NameEnd, u'=' + value};
    }
    // The new key goes after the section's last non-blank line, or after the header when there is
    // none, so blank lines closing the section stay below it.
    qsizetype last = header;
    const qsizetype end = SectionEnd(lines, header);
    for (qsizetype i = header + 1; i < end; ++i)
        if (!lines[size_t(i)].IsBlank) last = i;
    const TLine& after = lines[size_t(last)];
    // The insertion point is an unterminated line, so the line end goes before the new key line
    // rather than after it.
    if (after.Next == after.End) return {after.End, 0, eol + keyLine};
    return {after.Next, 0, keyLine + eol};
}

std::vector<TLine> EditedLines(const QString& before, const std::vector<TLine>& old,
                               const QString& text, const TEdit& e) {
    const qsizetype delta = e.Inserted.size() - e.Removed;
    // A line stays as it was when it ends with its line end before the edit, or starts after
    // the removed part with a line end just before it in the new text.
    size_t first = 0;
    // A line can be reused only when it is terminated and that terminator lies at or before the
    // edit.
    while (first < old.size() && old[first].Next <= e.At && old[first].Next > old[first].End)
        ++first;
    size_t last = first;
    // For example, an edit at 5 that replaces 2 units with 4 gives a delta of 2. An old line at 10
    // now starts at 12, and it is kept only if text[11] is '\n'; otherwise it has merged with the
    // edited line.
    while (last < old.size() &&
           (old[last].Begin < e.At + e.Removed ||
            (old[last].Begin + delta > 0 && text[old[last].Begin + delta - 1] != u'\n')))
        ++last;
    std::vector<TLine> lines;
    lines.reserve(old.size() + size_t(e.Inserted.count(u'\n')) + 1);
    lines.assign(old.begin(), old.begin() + qsizetype(first));
    // A delta of 0 still re-aims the kept lines' names from `before` to `text`.
    Move(lines.begin(), lines.end(), before, text, 0);
    const qsizetype begin = first < old.size() ? old[first].Begin
                            : old.empty()      ? 0
                                               : old.back().Next;
    ParseLinesInto(text, begin, last < old.size() ? old[last].Begin + delta : text.size(), lines);
    const qsizetype moved = qsizetype(lines.size());
    lines.insert(lines.end(), old.begin() + qsizetype(last), old.end());
    Move(lines.begin() + moved, lines.end(), before, text, delta);
    return lines;
}

QString OneLine(QString value) {
    // Each break becomes one blank, so "a\r\nb" becomes "a  b".
    return value.replace(u'\r', u' ').replace(u'\n', u' ');
}

QString WithSectionKeys(const QString& text, const QString& section,
                        const QList<std::pair<QString, QString>>& keys) {
    const std::vector<TLine> lines = ParseLines(text);
    const QString eol = LineEndOf(text, lines);
    QString block;
    for (const auto& [key, value] : keys)
        block += TrimBlanks(key).toString() + u'=' + OneLine(value) + eol;
    const qsizetype header = FindSection(lines, section);
    if (header < 0) {
        if (keys.isEmpty()) return text;
        QString result = text;
        if (!lines.empty()) {
            if (lines.back().Next == lines.back().End) result += eol; // unterminated last line
            if (!lines.back().IsBlank) result += eol;
        }
        return result + u'[' + section + u']' + eol + block;
    }
    const qsizetype end = SectionEnd(lines, header);
    // insertAt is the section's first key line, and lastNonBlank its last non-blank line that is
    // not a key, used only when the section has no keys.
    qsizetype insertAt = -1, lastNonBlank = header;
    for (qsizetype i = header + 1; i < end; ++i) {
        const TLine& line = lines[size_t(i)];
        if (line.Kind == TLineKind::Key && insertAt < 0) insertAt = i;
        if (!line.IsBlank && line.Kind != TLineKind::Key) lastNonBlank = i;
    }
    if (insertAt < 0) insertAt = lastNonBlank + 1;

    QString result = text.left(lines[size_t(header)].Next);
    // Whether the result ends with a line end, so that each appended piece starts on a line of its
    // own.
    bool terminated = lines[size_t(header)].Next > lines[size_t(header)].End;
    const auto put = [&](const QString& part) {
        if (!terminated) result += eol;
        result += part;
        terminated = true;
    };
    for (qsizetype i = header + 1; i < end; ++i) {
        const TLine& line = lines[size_t(i)];
        if (i == insertAt && !block.isEmpty()) put(block);
        // Key lines are dropped here; the new block takes the first key's place.
        if (line.Kind == TLineKind::Key) continue;
        if (!terminated) result += eol;
        result += text.sliced(line.Begin, line.Next - line.Begin);
        terminated = line.Next > line.End;
    }
    // This holds only when the section had no keys and its last line was its last non-blank
    // non-key line, so the block goes at the section's end.
    if (insertAt >= end && !block.isEmpty()) put(block);
    if (end < qsizetype(lines.size())) {
        if (!terminated) result += eol;
        // The following sections are copied unchanged.
        result += text.sliced(lines[size_t(end)].Begin);
    }
    return result;
}
