#pragma once

// A path shown in less room than it needs: cut in its folders, never in the file's name, so that a shortened
// line still says which file it means.

#include <QFontMetrics>
#include <QString>

namespace lumarc {

// `path` cut in its middle to fit `room`: its first letters, the ellipsis, and its end whole: the file's name
// always (beside at least "…"), the folders before it (a project's folder tells its .mcp.json from another)
// as long as the end takes no more than two thirds of the room. Where the name does not fit beside "…/", it
// stands alone, whole ("/tmp/….json" would name no file); a file name too long even for that is cut in its
// own middle.
QString cutPath(const QFontMetrics& metrics, const QString& path, int room);

// `text`, which names `path`, fitted into `room`: the path cut as above, the rest of the text whole. Where
// the rest alone leaves no room for the file's name, the text is cut at `elide` as a whole.
QString fittedNamingPath(const QFontMetrics& metrics, const QString& text, const QString& path, int room,
                         Qt::TextElideMode elide);

}  // namespace lumarc
