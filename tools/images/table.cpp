// SPDX-License-Identifier: GPL-3.0-or-later
// Table of the frequencies of the notes of the tempered scale: French note names in
// rows, French octaves (la3 = 440 Hz) in columns. Shown at 800 × 524.
#include <QFontMetricsF>
#include <QPainterPath>

#include "canvas.h"
#include "pictures.h"
#include "scale.h"

namespace pics {
namespace {

// Paints the whole table into one image, back to front: bands and cell backgrounds first, then
// text, then grid lines and the outer frame. Column and row sizes are derived from the canvas
// size, the octave range and the note count, and the headings, cells and grid all reuse them, so
// they stay aligned. Pitches, names and number formatting come from the scale functions. Note
// names take their own path, which alternates runs of font text with outlined signs.
constexpr int kWidth = 1600;
constexpr int kHeight = 1048;
constexpr int kFirstOctave = 0;
constexpr int kLastOctave = 8;

// The text fonts have no musical signs, so ♯ and ♭ are drawn as outlines scaled on
// the cap height of the surrounding text.
qreal signAdvance(QChar c, qreal cap) { return c == QChar(0x266f) ? 0.78 * cap : 0.62 * cap; }

// The origin moves to the left end of the sign on the baseline, so negative y values lie above it.
// Save and restore keep this shift and the pens away from the caller, which goes on placing text
// in absolute coordinates.
void drawSign(QPainter& p, QChar c, QPointF baseline, qreal cap, const QColor& colour) {
    p.save();
    p.translate(baseline);
    // drawPath fills with the current brush, so without this a leftover brush could fill the bowl
    // of the flat.
    p.setBrush(Qt::NoBrush);
    if (c == QChar(0x266f)) {
        const qreal stem = 0.13 * cap;
        p.setPen(QPen(colour, stem, Qt::SolidLine, Qt::FlatCap));
        p.drawLine(QPointF(0.28 * cap, -1.12 * cap), QPointF(0.28 * cap, 0.22 * cap));
        p.drawLine(QPointF(0.54 * cap, -1.2 * cap), QPointF(0.54 * cap, 0.14 * cap));
        p.setPen(QPen(colour, 0.17 * cap, Qt::SolidLine, Qt::FlatCap));
        // The two bars rise to the right and end at 0.70 of the cap height, within the 0.78 that
        // signAdvance reserves.
        p.drawLine(QPointF(0.12 * cap, -0.26 * cap), QPointF(0.70 * cap, -0.42 * cap));
        p.drawLine(QPointF(0.12 * cap, -0.68 * cap), QPointF(0.70 * cap, -0.84 * cap));
    } else {
        p.setPen(QPen(colour, 0.13 * cap, Qt::SolidLine, Qt::FlatCap));
        p.drawLine(QPointF(0.14 * cap, -1.25 * cap), QPointF(0.14 * cap, 0.02 * cap));
        p.setPen(QPen(colour, 0.16 * cap, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        QPainterPath bowl;
        // The bowl leaves the stem at 0.46 of the cap height and curves back to it on the
        // baseline.
        bowl.moveTo(0.14 * cap, -0.46 * cap);
        bowl.cubicTo(0.42 * cap, -0.78 * cap, 0.72 * cap, -0.5 * cap, 0.14 * cap, 0);
        p.drawPath(bowl);
    }
    p.restore();
}

// Draws a note name centred on `centre`, the accidental signs included.
void drawNoteName(QPainter& p, const QFont& font, QPointF centre, const QString& name,
                  const QColor& colour) {
    const QFontMetricsF fm(font);
    const qreal cap = fm.capHeight();
    auto isSign = [](QChar c) { return c == QChar(0x266f) || c == QChar(0x266d); };
    qreal width = 0;
    // The full width is needed before drawing starts, because the left edge is found by going back
    // half of it from the centre.
    for (QChar c : name) width += isSign(c) ? signAdvance(c, cap) : fm.horizontalAdvance(c);
    qreal x = centre.x() - width / 2;
    // y grows downwards, so a baseline half a cap height below the centre puts capitals evenly
    // around it.
    const qreal baseline = centre.y() + cap / 2;
    p.save();
    p.setFont(font);
    p.setPen(colour);
    QString run;
    // Draws the pending text and moves x past it, so that the next sign starts where the text
    // ended. "do♯ / ré♭" is drawn as "do", ♯, " / ré", ♭.
    auto flush = [&] {
        p.drawText(QPointF(x, baseline), run);
        x += fm.horizontalAdvance(run);
        run.clear();
    };
    for (QChar c : name) {
        if (!isSign(c)) {
            run += c;
            continue;
        }
        flush();
        drawSign(p, c, QPointF(x, baseline), cap, colour);
        x += signAdvance(c, cap);
    }
    // Text after the last sign is still pending here; a name without signs, such as "sol", is
    // drawn entirely by this call.
    flush();
    p.restore();
}

}  // namespace

QImage frequencyTable() {
    QImage image = newCanvas(kWidth, kHeight, kWhite);
    QPainter p;
    beginPainting(p, image);

    const qreal titleH = 112;
    const qreal headH = 80;
    const qreal noteW = 232;
    const int octaves = kLastOctave - kFirstOctave + 1;
    // Nine octaves share 1600 - 232 = 1368 pixels, which gives 152 per column.
    const qreal colW = (kWidth - noteW) / octaves;
    const qreal rowH = (kHeight - titleH - headH) / kNotesPerOctave;

    // Title band.
    p.fillRect(QRectF(0, 0, kWidth, titleH), kBackground);
    drawAlignedText(p, roboto(46, QFont::Bold), QPointF(36, titleH / 2), -1,
                    QStringLiteral("Fréquence (en Hz) des notes de la gamme tempérée"), kWhite);
    drawAlignedText(p, roboto(36, QFont::Medium), QPointF(kWidth - 36, titleH / 2), 1,
                    QStringLiteral("la3 = 440 Hz"), kGreen);

    // Column headings.
    p.fillRect(QRectF(0, titleH, kWidth, headH), kGreen);
    const QFont headFont = roboto(32, QFont::Bold);
    drawCentredText(p, headFont, QPointF(noteW / 2, titleH + headH / 2), QStringLiteral("Note"),
                    kWhite);
    for (int o = 0; o < octaves; ++o) {
        drawCentredText(p, headFont, QPointF(noteW + colW * (o + 0.5), titleH + headH / 2),
                        QStringLiteral("Octave %1").arg(kFirstOctave + o), kWhite);
    }

    // Rows: the five notes that need a sign get the shade of a black key.
    const QFont nameFont = roboto(32, QFont::Bold);
    const QFont valueFont = roboto(31);
    const QColor plainRow(0xff, 0xff, 0xff);
    const QColor signRow(0xe4, 0xf3, 0xfc);
    const QColor noteCell(0xf1, 0xf8, 0xec);
    const QColor noteCellSign(0xdc, 0xee, 0xd3);
    for (int n = 0; n < kNotesPerOctave; ++n) {
        const qreal top = titleH + headH + rowH * n;
        const bool sign = isAccidental(n);
        p.fillRect(QRectF(noteW, top, kWidth - noteW, rowH), sign ? signRow : plainRow);
        p.fillRect(QRectF(0, top, noteW, rowH), sign ? noteCellSign : noteCell);
        drawNoteName(p, nameFont, QPointF(noteW / 2, top + rowH / 2), noteName(n), kInk);
        for (int o = 0; o < octaves; ++o) {
            const int octave = kFirstOctave + o;
            const QRectF cell(noteW + colW * o, top, colW, rowH);
            const double f = noteFrequency(n, octave);
            // Same note and octave as the la3 constants in scale.cpp, which are private to that
            // file; changing the reference pitch means changing both.
            const bool reference = n == 9 && octave == 3;
            if (reference) {
                p.save();
                p.setPen(Qt::NoPen);
                p.setBrush(kAccent);
                // The inset of 6 keeps the highlight clear of the grid lines painted later along
                // the cell edges.
                p.drawRoundedRect(cell.adjusted(6, 6, -6, -6), 10, 10);
                p.restore();
            }
            drawCentredText(p, reference ? roboto(32, QFont::Bold) : valueFont, cell.center(),
                            formatFrequency(f), reference ? kWhite : kInk);
        }
    }

    // Grid.
    p.setPen(QPen(QColor(0xc9, 0xd2, 0xd8), 2));
    // Starts at 1 because only the boundaries between rows need a line; the heading band and the
    // frame close the ends.
    for (int n = 1; n < kNotesPerOctave; ++n) {
        const qreal y = titleH + headH + rowH * n;
        p.drawLine(QPointF(0, y), QPointF(kWidth, y));
    }
    for (int o = 1; o < octaves; ++o) {
        const qreal x = noteW + colW * o;
        p.drawLine(QPointF(x, titleH + headH), QPointF(x, kHeight));
    }
    p.setPen(QPen(kGreen.darker(115), 4));
    p.drawLine(QPointF(noteW, titleH), QPointF(noteW, kHeight));
    p.setPen(QPen(kBackground, 4));
    // drawRect also fills, so a brush left set here would paint over the finished table.
    p.setBrush(Qt::NoBrush);
    // A pen 4 wide reaches 2 to each side of the path, so the inset of 2 keeps the whole stroke
    // inside the image.
    p.drawRect(QRectF(2, 2, kWidth - 4, kHeight - 4));
    return image;
}

}  // namespace pics
