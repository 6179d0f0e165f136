#pragma once
// A reader for the common subset of rich text (RTF) that simple editors
// write: groups, \par \line \tab, \b \i \ul \fs, \cf with \colortbl, \qc and
// friends, \'hh and \uN escapes. Destinations it cannot show (\fonttbl,
// \stylesheet, \info, \pict, anything starred \*) are skipped; unknown
// control words are ignored. Text is read in the Windows-1252 code page.

#include <QByteArray>

class QTextDocument;

namespace dv {

// Replaces the document's content. False, leaving the document empty, when
// the data is not rich text (it must begin with "{\rtf").
bool ReadRtf(const QByteArray& rtf, QTextDocument* document);

} // namespace dv
