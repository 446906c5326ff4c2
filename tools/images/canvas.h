// SPDX-License-Identifier: GPL-3.0-or-later
// Shared pieces of the picture generator: palette, fonts read from the installed
// Debian font packages, and small painting helpers.
#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRectF>
#include <QString>

namespace pics {

// The program's palette.
inline const QColor kBackground{0x35, 0x35, 0x35};  // dark screens
inline const QColor kWhite{0xff, 0xff, 0xff};
inline const QColor kGreen{0x57, 0xb8, 0x2e};   // headings, hover
inline const QColor kRed{0xe5, 0x39, 0x35};     // busy
inline const QColor kAccent{0xd6, 0x00, 0x93};  // selections, active state
inline const QColor kBlue{0x00, 0x66, 0xff};    // action buttons
inline const QColor kLine{0x0b, 0x99, 0xe4};    // graph lines
inline const QColor kInk{0x26, 0x32, 0x38};     // text and outlines on white
inline const QColor kGrey{0x90, 0x9a, 0xa0};

// Codepoints of the Material Icons font.
namespace glyph {
inline constexpr char16_t kFolderOpen = 0xe2c8;
inline constexpr char16_t kMic = 0xe029;
inline constexpr char16_t kMusicNote = 0xe405;
inline constexpr char16_t kSettings = 0xe8b8;
inline constexpr char16_t kSave = 0xe161;
inline constexpr char16_t kVolumeUp = 0xe050;
inline constexpr char16_t kOpenInFull = 0xf1ce;
inline constexpr char16_t kCloseFullscreen = 0xf1cf;
inline constexpr char16_t kTableChart = 0xe265;
inline constexpr char16_t kHelpOutline = 0xe8fd;
inline constexpr char16_t kSettingsEthernet = 0xe8be;  // <···>: a span between two marks
inline constexpr char16_t kFunctions = 0xe24a;         // Σ: the table of measurements
inline constexpr char16_t kArrowBack = 0xe5c4;
inline constexpr char16_t kHome = 0xe88a;
inline constexpr char16_t kLaptop = 0xe31e;
inline constexpr char16_t kQuestionMark = 0xeb8b;
}  // namespace glyph

// Loads the fonts from their installed paths; returns false and prints what is
// missing when a font file cannot be read.
bool loadFonts();

QFont iconFont(qreal pixelSize);
QFont roboto(qreal pixelSize, int weight = QFont::Normal);

// A transparent (ARGB, premultiplied) or filled canvas.
QImage newCanvas(int width, int height, const QColor& fill = Qt::transparent);

// Starts a painter with antialiasing for shapes and text.
void beginPainting(QPainter& p, QImage& image);

// Outline of one Material icon at the given em size, its bounding box centred on `centre`.
QPainterPath iconPath(char16_t codepoint, qreal emSize, QPointF centre);

// Draws one Material icon in `colour`, em box `emSize`, centred on `centre`.
void drawIcon(QPainter& p, char16_t codepoint, qreal emSize, QPointF centre, const QColor& colour);

// Draws text centred on a point.
void drawCentredText(QPainter& p, const QFont& font, QPointF centre, const QString& text,
                     const QColor& colour);

// Draws text with its left end (align < 0), centre (0) or right end (> 0) on x and its
// vertical centre on y.
void drawAlignedText(QPainter& p, const QFont& font, QPointF at, int align, const QString& text,
                     const QColor& colour);

// Writes a picture; prints the error and returns false on failure.
bool savePng(const QImage& image, const QString& path);

}  // namespace pics
