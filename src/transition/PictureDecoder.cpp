// Picture decoders by extension: libjpeg (libjpeg-turbo) called directly for JPEG, with the
// camera orientation of its EXIF block read by libexif; Qt's image readers for GIF, PNG, WebP,
// TIFF (first image of an animation or of several pages), BMP and ICO; libheif (HEVC through
// libde265) for HEIC/HEIF and libavif for AVIF, the primary (first) image. Every decoder reads
// the picture's size from its header first and refuses a picture over the memory budget before
// allocating its pixels. Colour profiles are applied (to sRGB) and, when asked, the picture is
// fitted while it is decoded.
#include "transition/Orvelscreen.h"

#include "platform/RegularFile.h"
#include "settings/MediaLists.h"
#include "transition/PixelBudget.h"
#include "transition/Resample.h"

#include <QBuffer>
#include <QColorSpace>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <algorithm>
#include <climits>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include <jerror.h>
#include <jpeglib.h>
#include <avif/avif.h>
#include <libexif/exif-data.h>
#include <libheif/heif.h>

namespace {

bool WithinBudget(qint64 width, qint64 height) {
    return width > 0 && height > 0 && width * height * 4 <= PictureMemoryBudget;
}

// Within the budget, and the pixels about to be allocated counted in the decode's reservation
// (which may wait for other decodes to release theirs).
bool Reserve(const TDecodeOptions& options, QSize size) {
    if (!WithinBudget(size.width(), size.height())) return false;
    return !options.Reservation ||
           options.Reservation->Acquire(qint64(size.width()) * size.height() * 4);
}

// --- Orientation -----------------------------------------------------------------------------

// How a picture is stored against how it is seen, one entry per EXIF orientation 1..8. For the
// upright pixel (ux, uy), (a, b) is (uy, ux) when Transpose is set, else (ux, uy); the stored
// pixel is (FlipX ? SW - 1 - a : a, FlipY ? SH - 1 - b : b) in a stored picture of SW x SH.
struct TOrientation {
    bool Transpose, FlipX, FlipY;
    bool Identity() const { return !Transpose && !FlipX && !FlipY; }
};
const TOrientation kOrientations[8] = {
    {false, false, false}, // 1: as stored
    {false, true, false},  // 2: mirrored left to right
    {false, true, true},   // 3: turned by 180 degrees
    {false, false, true},  // 4: mirrored top to bottom
    {true, false, false},  // 5: mirrored along the diagonal from the top-left corner
    {true, false, true},   // 6: stored turned 90 degrees anticlockwise: shown turned clockwise
    {true, true, true},    // 7: mirrored along the other diagonal
    {true, true, false},   // 8: stored turned 90 degrees clockwise: shown turned anticlockwise
};

// The orientation tag (0x0112) of the first IFD of an EXIF block ("Exif\0\0" and a TIFF
// structure); 1 when it is missing, malformed or outside 1..8.
int OrientationOfExif(const unsigned char* data, unsigned size) {
    ExifData* exif = exif_data_new();
    if (!exif) return 1;
    // Only reading: no missing mandatory tags are made up.
    exif_data_unset_option(exif, EXIF_DATA_OPTION_FOLLOW_SPECIFICATION);
    exif_data_load_data(exif, data, size);
    int value = 1;
    const ExifEntry* entry = exif_content_get_entry(exif->ifd[EXIF_IFD_0], EXIF_TAG_ORIENTATION);
    if (entry && entry->format == EXIF_FORMAT_SHORT && entry->components >= 1 && entry->size >= 2)
        value = exif_get_short(entry->data, exif_data_get_byte_order(exif));
    exif_data_unref(exif);
    return value >= 1 && value <= 8 ? value : 1;
}

// Rows reversed top to bottom and each row right to left, as asked; in place.
void FlipInPlace(uint32_t* pixels, qsizetype w, qsizetype h, bool flipX, bool flipY) {
    if (flipY)
        for (qsizetype y = 0; y < h / 2; ++y)
            std::swap_ranges(pixels + y * w, pixels + (y + 1) * w, pixels + (h - 1 - y) * w);
    if (flipX)
        for (qsizetype y = 0; y < h; ++y) std::reverse(pixels + y * w, pixels + (y + 1) * w);
}

// The rows of a w x h picture rewritten as the rows of its h x w transposition, in place: the
// pixel at x, y (index y * w + x) goes to index x * h + y, that is index k to k * h modulo
// n - 1 (the first and the last pixel stay). Each cycle of that permutation is followed once;
// one bit per pixel (1/32 of the pixels' bytes) marks the pixels already moved.
void TransposeInPlace(uint32_t* pixels, qsizetype w, qsizetype h) {
    const qsizetype n = w * h;
    if (w == 1 || h == 1) return; // one row or one column: the same bytes
    if (w == h) { // square: each pixel swaps with its mirror across the diagonal, in tiles
        constexpr qsizetype kTile = 64;
        for (qsizetype ty = 0; ty < w; ty += kTile)
            for (qsizetype tx = ty; tx < w; tx += kTile)
                for (qsizetype y = ty; y < std::min(w, ty + kTile); ++y)
                    for (qsizetype x = std::max(tx, y + 1); x < std::min(w, tx + kTile); ++x)
                        std::swap(pixels[y * w + x], pixels[x * w + y]);
        return;
    }
    std::vector<bool> moved(size_t(n), false);
    for (qsizetype start = 1; start < n - 1; ++start) {
        if (moved[size_t(start)]) continue;
        uint32_t carried = pixels[start];
        qsizetype k = start;
        do {
            k = k * h % (n - 1);
            std::swap(carried, pixels[k]);
            moved[size_t(k)] = true;
        } while (k != start);
    }
}

// The pixels `owner` holds, seen as a picture of w x h (as many pixels, 4 bytes each): the new
// image keeps `owner` alive rather than copying its pixels.
QImage Rewrapped(QImage owner, int w, int h) {
    const QImage::Format format = owner.format();
    auto* keeper = new QImage(std::move(owner));
    uchar* bits = keeper->bits(); // its only reference: not copied
    return QImage(
        bits, w, h, qsizetype(w) * 4, format, [](void* p) { delete static_cast<QImage*>(p); },
        keeper);
}

// The upright picture of a stored 32-bit picture, pixel for pixel (no resampling), made in the
// stored picture's own pixels: no second picture is allocated.
QImage Oriented(QImage stored, TOrientation o) {
    if (o.Identity() || stored.isNull() || stored.depth() != 32) return stored;
    const int sw = stored.width(), sh = stored.height();
    auto* pixels = reinterpret_cast<uint32_t*>(stored.bits()); // rows of 4 * sw bytes
    FlipInPlace(pixels, sw, sh, o.FlipX, o.FlipY);
    if (!o.Transpose) return stored;
    TransposeInPlace(pixels, sw, sh);
    return Rewrapped(std::move(stored), sh, sw);
}

// --- Colour profiles -------------------------------------------------------------------------

// The picture's values, which `space` gives the meaning of, converted to sRGB in the picture's
// own pixels (a picture of fewer than 32 bits a pixel is made 32-bit first, as it would be
// for the show anyway). As it is when the space is not valid (no profile, or one that cannot
// be parsed: ignored) or is sRGB already. Transparency is kept: the background colour, sRGB,
// is put under the converted values later.
QImage InSrgb(QImage image, const QColorSpace& space) {
    if (image.isNull() || !space.isValid() || space == QColorSpace(QColorSpace::SRgb))
        return image;
    if (image.depth() != 32)
        image.convertTo(image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    image.setColorSpace(space);
    image.convertToColorSpace(QColorSpace::SRgb);
    return image;
}

// --- JPEG ------------------------------------------------------------------------------------

// libjpeg reports errors by calling error_exit, which must not return: it jumps back to the
// decode call. Nothing with a destructor lives in the frames it jumps over; the decode's
// C++ state is in JpegJob, owned by the caller of the jumping frame.
struct JpegError {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
};

[[noreturn]] void JpegErrorExit(j_common_ptr cinfo) {
    std::longjmp(reinterpret_cast<JpegError*>(cinfo->err)->jump, 1);
}

// Warnings are silent, except the end of the data before the picture is complete: the file
// ends (JWRN_JPEG_EOF), or a marker comes inside the scan's data ("premature end of data
// segment", JWRN_HIT_MARKER: a file cut short and closed with an end-of-image marker). The
// library would show such a picture with a grey rest; it is refused instead.
void JpegEmitMessage(j_common_ptr cinfo, int level) {
    const int code = cinfo->err->msg_code;
    if (level < 0 && (code == JWRN_JPEG_EOF || code == JWRN_HIT_MARKER)) JpegErrorExit(cinfo);
}

void JpegOutputMessage(j_common_ptr) {}

struct JpegJob {
    const QByteArray* bytes = nullptr;
    const TDecodeOptions* options = nullptr;
    QImage result;
    std::vector<uint8_t> row;      // one decoded source row (fused stretch)
    std::vector<int> sourceColumn; // per destination column
    std::vector<int> sourceRow;    // per destination row
    bool cmyk = false, adobeInverted = false;
    TOrientation orientation = kOrientations[0];
    QSize target; // as stored, where StretchTo asks for another size; else invalid
    QByteArray profile; // the ICC profile of the APP2 markers; empty without one
};

// The ICC profile the APP2 markers carry (in chunks, which libjpeg puts together); empty when
// there is none or its chunks do not fit together.
QByteArray JpegProfile(jpeg_decompress_struct* cinfo) {
    JOCTET* data = nullptr;
    unsigned int length = 0;
    if (!jpeg_read_icc_profile(cinfo, &data, &length)) return {};
    QByteArray profile(reinterpret_cast<const char*>(data), qsizetype(length));
    std::free(data);
    return profile;
}

// The source pixel under a destination pixel's centre: the same mapping as StretchCopy, so a
// stretch fused into decoding gives the very pixels of a full decode followed by the stretch.
int SourceIndex(int i, int destination, int source) {
    return int(((2 * int64_t(i) + 1) * source) / (2 * int64_t(destination)));
}

// The same along a stored axis that is reversed when shown: the index is taken from the
// shown side, so that turning the stretched picture upright gives the very pixels of turning
// the full picture upright and stretching that. Indices still grow with i.
int StoredSourceIndex(int i, int destination, int source, bool reversed) {
    if (!reversed) return SourceIndex(i, destination, source);
    return source - 1 - SourceIndex(destination - 1 - i, destination, source);
}

// The source index of each of `destination` pixels along an axis of `source` pixels.
std::vector<int> StretchIndices(int destination, int source, bool reversed) {
    std::vector<int> indices(static_cast<size_t>(destination), 0);
    for (int i = 0; i < destination; ++i)
        indices[size_t(i)] = StoredSourceIndex(i, destination, source, reversed);
    return indices;
}

// --- Fitting while decoding ------------------------------------------------------------------

// The size StretchTo asks for the upright picture of a picture stored as `stored`, as stored
// (transposed back where the orientation turns it); invalid when no other size is asked.
QSize StoredTarget(QSize stored, TOrientation o, const TDecodeOptions& options) {
    if (!options.StretchTo) return {};
    const QSize upright = o.Transpose ? stored.transposed() : stored;
    const QSize target = options.StretchTo(upright);
    if (!target.isValid() || target.isEmpty() || target == upright) return {};
    return o.Transpose ? target.transposed() : target;
}

// A stored RGB32 bitmap brought to `target` (as stored; as it is when invalid or reached
// already) before it is turned upright, so that the turn works on the small picture. The plain
// stretch takes the very pixels of turning the full picture first and stretching that (as a
// JPEG's fused stretch does); the filter is the same either way up.
QImage FittedAsStored(QImage stored, QSize target, TOrientation o, const TDecodeOptions& options) {
    if (stored.isNull() || !target.isValid() || target == stored.size()) return stored;
    if (options.Filtered) {
        QImage resampled = ResampledImage(stored, target);
        return resampled.isNull() ? stored : resampled;
    }
    // The plain stretch: an upright axis that is reversed when stored is indexed from its end.
    QImage stretched(target, QImage::Format_RGB32);
    if (stretched.isNull()) return stored;
    const std::vector<int> columns = StretchIndices(target.width(), stored.width(), o.FlipX);
    const std::vector<int> rows = StretchIndices(target.height(), stored.height(), o.FlipY);
    for (int y = 0; y < stretched.height(); ++y) {
        const auto* from = reinterpret_cast<const uint32_t*>(stored.constScanLine(rows[size_t(y)]));
        auto* to = reinterpret_cast<uint32_t*>(stretched.scanLine(y));
        for (int x = 0; x < stretched.width(); ++x) to[x] = from[columns[size_t(x)]];
    }
    return stretched;
}

// libjpeg's own scaling (in the inverse DCT) as the coarse step of a filtered fit: the
// smallest of 1/8, 1/4 and 1/2 whose picture is still at least `target` (as stored), else none.
// Only these: their transforms take every coefficient of a block into account, while the
// other n/8 drop the highest ones and leave detail near a pixel's size as a pattern of the
// block's size (1-pixel lines come out banded) that the filter after them cannot remove.
void ScaleAtLeastTo(jpeg_decompress_struct* cinfo, QSize target) {
    const auto side = [](JDIMENSION full, int n) { return (qint64(full) * n + 7) / 8; };
    int n = 1;
    while (n < 8 && (side(cinfo->image_width, n) < target.width() ||
                     side(cinfo->image_height, n) < target.height()))
        n *= 2;
    cinfo->scale_num = JDIMENSION(n);
    cinfo->scale_denom = 8;
}

// The orientation a JPEG's EXIF block gives (APP1 markers saved while reading the header).
TOrientation JpegOrientation(const jpeg_decompress_struct* cinfo) {
    for (jpeg_saved_marker_ptr m = cinfo->marker_list; m; m = m->next)
        if (m->marker == JPEG_APP0 + 1 && m->data_length >= 6 &&
            std::memcmp(m->data, "Exif\0\0", 6) == 0)
            return kOrientations[OrientationOfExif(m->data, m->data_length) - 1];
    return kOrientations[0];
}

// CMYK rows (Adobe files store them inverted) into the RGB32 layout, in place.
void CmykToRgb32(uint8_t* row, int width, bool inverted) {
    for (int x = 0; x < width; ++x) {
        uint8_t* p = row + 4 * x;
        int c = p[0], m = p[1], y = p[2], k = p[3];
        if (!inverted) {
            c = 255 - c;
            m = 255 - m;
            y = 255 - y;
            k = 255 - k;
        }
        const uint8_t r = uint8_t(c * k / 255), g = uint8_t(m * k / 255), b = uint8_t(y * k / 255);
        p[0] = b;
        p[1] = g;
        p[2] = r;
        p[3] = 0xFF;
    }
}

// Every row at full size, straight into the picture's rows.
void JpegFullRows(jpeg_decompress_struct* cinfo, JpegJob* job) {
    uint8_t* bits = job->result.bits();
    const qsizetype stride = job->result.bytesPerLine();
    const int height = int(cinfo->output_height);
    while (int(cinfo->output_scanline) < height) {
        JSAMPROW rows[16];
        const int first = int(cinfo->output_scanline);
        const int count = std::min(16, height - first);
        for (int i = 0; i < count; ++i) rows[i] = bits + (first + i) * stride;
        const int got = int(jpeg_read_scanlines(cinfo, rows, JDIMENSION(count)));
        if (job->cmyk)
            for (int i = 0; i < got; ++i)
                CmykToRgb32(rows[i], int(cinfo->output_width), job->adobeInverted);
    }
}

// Only the rows the stretch takes, each sampled straight into the stretched picture; the rows
// in between are skipped (no colour conversion or upsampling for them).
void JpegStretchedRows(jpeg_decompress_struct* cinfo, JpegJob* job) {
    const int dw = job->result.width(), dh = job->result.height();
    const int sw = int(cinfo->output_width);
    uint8_t* bits = job->result.bits();
    const qsizetype stride = job->result.bytesPerLine();
    const int* columns = job->sourceColumn.data();
    JSAMPROW source = job->row.data();
    const auto* sourcePixels = reinterpret_cast<const uint32_t*>(source);
    int dy = 0;
    while (dy < dh) {
        const int sy = job->sourceRow[size_t(dy)];
        const int skip = sy - int(cinfo->output_scanline);
        if (skip > 0) jpeg_skip_scanlines(cinfo, JDIMENSION(skip));
        jpeg_read_scanlines(cinfo, &source, 1);
        if (job->cmyk) CmykToRgb32(source, sw, job->adobeInverted);
        auto* target = reinterpret_cast<uint32_t*>(bits + dy * stride);
        for (int dx = 0; dx < dw; ++dx) target[dx] = sourcePixels[columns[dx]];
        // Enlarging repeats a source row.
        for (++dy; dy < dh && job->sourceRow[size_t(dy)] == sy; ++dy)
            std::memcpy(bits + dy * stride, target, size_t(dw) * 4);
    }
}

bool JpegDecode(jpeg_decompress_struct* cinfo, JpegError* error, JpegJob* job) {
    if (setjmp(error->jump)) return false;
    jpeg_create_decompress(cinfo);
    jpeg_mem_src(cinfo, reinterpret_cast<const unsigned char*>(job->bytes->constData()),
                 static_cast<unsigned long>(job->bytes->size()));
    if (job->options->ExifOrientation) jpeg_save_markers(cinfo, JPEG_APP0 + 1, 0xFFFF);
    jpeg_save_markers(cinfo, JPEG_APP0 + 2, 0xFFFF); // ICC profile chunks
    jpeg_read_header(cinfo, TRUE);
    if (!WithinBudget(cinfo->image_width, cinfo->image_height)) return false;
    job->profile = JpegProfile(cinfo);
    if (job->options->ExifOrientation) job->orientation = JpegOrientation(cinfo);
    job->cmyk = cinfo->jpeg_color_space == JCS_CMYK || cinfo->jpeg_color_space == JCS_YCCK;
    job->adobeInverted = cinfo->saw_Adobe_marker;
    // Rows land in the RGB32 byte order (B, G, R, 0xFF) directly.
    cinfo->out_color_space = job->cmyk ? JCS_CMYK : JCS_EXT_BGRX;
    cinfo->dct_method = JDCT_ISLOW; // the accurate transform
    const TOrientation o = job->orientation;
    job->target = StoredTarget(QSize(int(cinfo->image_width), int(cinfo->image_height)), o,
                               *job->options);
    const bool filtered = job->target.isValid() && job->options->Filtered;
    if (filtered) ScaleAtLeastTo(cinfo, job->target);
    jpeg_start_decompress(cinfo);
    const int sw = int(cinfo->output_width), sh = int(cinfo->output_height);
    // The plain stretch takes only the rows and columns it needs while decoding; the filter
    // works on every row of the (DCT-scaled) picture afterwards.
    const bool fused = job->target.isValid() && !filtered;
    const QSize stored = fused ? job->target : QSize(sw, sh);
    if (!Reserve(*job->options, stored)) return false;
    job->result = QImage(stored, QImage::Format_RGB32);
    if (job->result.isNull()) return false;
    if (!fused) {
        JpegFullRows(cinfo, job);
        return true;
    }
    job->row.assign(size_t(sw) * 4, 0);
    job->sourceColumn = StretchIndices(stored.width(), sw, o.FlipX);
    job->sourceRow = StretchIndices(stored.height(), sh, o.FlipY);
    JpegStretchedRows(cinfo, job);
    return true;
}

QImage DecodeJpeg(const QByteArray& bytes, const TDecodeOptions& options) {
    jpeg_decompress_struct cinfo;
    std::memset(&cinfo, 0, sizeof cinfo);
    JpegError error;
    cinfo.err = jpeg_std_error(&error.pub);
    error.pub.error_exit = JpegErrorExit;
    error.pub.emit_message = JpegEmitMessage;
    error.pub.output_message = JpegOutputMessage;
    JpegJob job;
    job.bytes = &bytes;
    job.options = &options;
    const bool ok = JpegDecode(&cinfo, &error, &job);
    jpeg_destroy_decompress(&cinfo);
    if (!ok) return QImage();
    // Opaque: the profile applies pixel by pixel, so the fitted picture (the small one) is
    // converted.
    QImage fitted = FittedAsStored(std::move(job.result), job.target, job.orientation, options);
    // No profile: sRGB, without asking Qt's parser (which would warn about the empty bytes).
    const QColorSpace space =
        job.profile.isEmpty() ? QColorSpace() : QColorSpace::fromIccProfile(job.profile);
    return InSrgb(Oriented(std::move(fitted), job.orientation), space);
}

// --- Qt's readers ----------------------------------------------------------------------------

// The orientation Qt's readers report (their names for the EXIF orientations 1..8).
TOrientation OrientationOf(QImageIOHandler::Transformations transformation) {
    using T = QImageIOHandler;
    const T::Transformation byExif[8] = {T::TransformationNone,
                                         T::TransformationMirror,
                                         T::TransformationRotate180,
                                         T::TransformationFlip,
                                         T::TransformationFlipAndRotate90,
                                         T::TransformationRotate90,
                                         T::TransformationMirrorAndRotate90,
                                         T::TransformationRotate270};
    for (int i = 0; i < 8; ++i)
        if (transformation == byExif[i]) return kOrientations[i];
    return kOrientations[0];
}

struct TStoredPicture {
    QImage Image;
    TOrientation Orientation = kOrientations[0]; // how to turn it upright
};

TStoredPicture ReadWithQt(QIODevice& device, const char* format, const TDecodeOptions& options) {
    // Qt's own allocation limit becomes ours (it defaults to less). It is one plain variable
    // that Qt's readers read on every thread that decodes, so it is written once only, before
    // the first read on any thread.
    static std::once_flag limitSet;
    std::call_once(limitSet,
                   [] { QImageReader::setAllocationLimit(int(PictureMemoryBudget >> 20)); });
    QImageReader reader(&device, format);
    reader.setAutoDetectImageFormat(false); // the extension picks the reader, not the content
    // An orientation the format itself records (TIFF) is applied like a JPEG's, in place
    // (the reader would make a turned copy).
    reader.setAutoTransform(false);
    const QSize size = reader.size();
    if (size.isValid() && !Reserve(options, size)) return {};
    QImage image = reader.read(); // the first image of an animation or of several pages
    if (image.isNull() || !WithinBudget(image.width(), image.height())) return {};
    if (!size.isValid() && !Reserve(options, image.size())) return {};
    // Before transparency is flattened onto the (sRGB) background colour.
    const QColorSpace space = image.colorSpace();
    image = InSrgb(std::move(image), space);
    const TOrientation o =
        options.ExifOrientation ? OrientationOf(reader.transformation()) : kOrientations[0];
    return {std::move(image), o};
}

// Transparency over the background colour in bands of rows, each band painted into a strip
// and copied back, so that only one strip is held beside the picture; then the same bytes are
// read as RGB32. For 32-bit pictures.
void FlattenInPlace(QImage& image, TColor background) {
    constexpr int kBand = 64;
    const int w = image.width(), h = image.height();
    QImage strip(w, std::min(kBand, h), QImage::Format_RGB32);
    if (strip.isNull()) throw std::bad_alloc();
    uchar* bits = image.bits();
    const qsizetype stride = image.bytesPerLine();
    for (int y = 0; y < h; y += kBand) {
        const int rows = std::min(kBand, h - y);
        const QImage band(static_cast<const uchar*>(bits + y * stride), w, rows, stride,
                          image.format());
        strip.fill(ColorToQColor(background));
        QPainter painter(&strip);
        painter.drawImage(0, 0, band);
        painter.end();
        for (int i = 0; i < rows; ++i)
            std::memcpy(bits + (y + i) * stride, strip.constScanLine(i), size_t(w) * 4);
    }
    image.reinterpretAsFormat(QImage::Format_RGB32);
}

// A bitmap of the working format; transparent areas take the background colour. Converted in
// the picture's own pixels where the pixel size allows.
QImage ToBitmap(QImage image, TColor background) {
    if (image.isNull()) return image;
    if (!image.hasAlphaChannel()) {
        image.convertTo(QImage::Format_RGB32);
        return image;
    }
    if (image.depth() == 32) {
        FlattenInPlace(image, background);
        return image;
    }
    QImage bitmap(image.size(), QImage::Format_RGB32);
    if (bitmap.isNull()) return bitmap;
    bitmap.fill(ColorToQColor(background));
    QPainter painter(&bitmap);
    painter.drawImage(0, 0, image);
    return bitmap;
}

constexpr char kGif[] = "gif", kBmp[] = "bmp", kPng[] = "png", kWebp[] = "webp", kTiff[] = "tiff";

// A stored picture (in sRGB) as a bitmap, fitted and turned upright.
QImage Finished(TStoredPicture stored, const TDecodeOptions& options) {
    const TOrientation o = stored.Orientation;
    QImage bitmap = ToBitmap(std::move(stored.Image), options.Background);
    const QSize target = bitmap.isNull() ? QSize() : StoredTarget(bitmap.size(), o, options);
    return Oriented(FittedAsStored(std::move(bitmap), target, o, options), o);
}

template <const char* Format>
QImage DecodeToBitmap(QIODevice& device, const TDecodeOptions& options) {
    return Finished(ReadWithQt(device, Format, options), options);
}

// --- HEIC/HEIF and AVIF ----------------------------------------------------------------------

uint32_t BigEndian32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

constexpr uint32_t FourCc(const char (&s)[5]) {
    return uint32_t(uint8_t(s[0])) << 24 | uint32_t(uint8_t(s[1])) << 16 |
           uint32_t(uint8_t(s[2])) << 8 | uint8_t(s[3]);
}

// One box of an ISO-BMFF file: its type and its contents after the header.
struct TBox {
    uint32_t Type;
    const uint8_t* Data;
    size_t Size;
};

// The boxes that follow one another in [data, data + size); the walk stops at the first box
// that does not fit.
std::vector<TBox> Boxes(const uint8_t* data, size_t size) {
    std::vector<TBox> boxes;
    while (size >= 8) {
        uint64_t length = BigEndian32(data);
        size_t header = 8;
        if (length == 1) { // a 64-bit length follows the type
            if (size < 16) break;
            length = uint64_t(BigEndian32(data + 8)) << 32 | BigEndian32(data + 12);
            header = 16;
        } else if (length == 0) { // to the end
            length = size;
        }
        if (length < header || length > size) break;
        boxes.push_back({BigEndian32(data + 4), data + header, size_t(length) - header});
        data += length;
        size -= size_t(length);
    }
    return boxes;
}

const TBox* FindBox(const std::vector<TBox>& boxes, uint32_t type) {
    for (const TBox& box : boxes)
        if (box.Type == type) return &box;
    return nullptr;
}

// True when the HEIF file gives its primary image a rotation or a mirroring ('irot', 'imir'
// properties associated with the item that 'pitm' names). Then those are the picture's
// orientation, and an EXIF orientation the file carries too (phones write both) is the same
// one told again. False for anything that cannot be read.
bool HeifTurnsItself(const QByteArray& bytes) {
    const std::vector<TBox> top =
        Boxes(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()));
    const TBox* meta = FindBox(top, FourCc("meta"));
    if (!meta || meta->Size < 4) return false;
    // After the meta box's version and flags.
    const std::vector<TBox> inMeta = Boxes(meta->Data + 4, meta->Size - 4);
    const TBox* pitm = FindBox(inMeta, FourCc("pitm"));
    const TBox* iprp = FindBox(inMeta, FourCc("iprp"));
    if (!pitm || !iprp || pitm->Size < 6) return false;
    const uint32_t primary = pitm->Data[0] == 0 ? uint32_t(pitm->Data[4]) << 8 | pitm->Data[5]
                             : pitm->Size >= 8 ? BigEndian32(pitm->Data + 4)
                                               : 0;
    const std::vector<TBox> inIprp = Boxes(iprp->Data, iprp->Size);
    const TBox* ipco = FindBox(inIprp, FourCc("ipco"));
    if (!ipco) return false;
    const std::vector<TBox> properties = Boxes(ipco->Data, ipco->Size); // numbered from 1
    // Every 'ipma' entry: item id (16 bits in version 0, else 32), a count, then each
    // association (7 bits of property index, or 15 with flag 1; the top bit is "essential").
    for (const TBox& ipma : inIprp) {
        if (ipma.Type != FourCc("ipma") || ipma.Size < 8) continue;
        const bool wideIds = ipma.Data[0] >= 1, wideIndices = ipma.Data[3] & 1;
        const uint8_t *p = ipma.Data + 8, *end = ipma.Data + ipma.Size;
        for (uint32_t entries = BigEndian32(ipma.Data + 4); entries > 0; --entries) {
            if (end - p < (wideIds ? 5 : 3)) return false;
            const uint32_t item = wideIds ? BigEndian32(p) : uint32_t(p[0]) << 8 | p[1];
            p += wideIds ? 4 : 2;
            const int count = *p++;
            if (end - p < count * (wideIndices ? 2 : 1)) return false;
            for (int i = 0; i < count; ++i, p += wideIndices ? 2 : 1) {
                const size_t index =
                    wideIndices ? (size_t(p[0] & 0x7F) << 8 | p[1]) : size_t(p[0] & 0x7F);
                if (item != primary || index == 0 || index > properties.size()) continue;
                const uint32_t type = properties[index - 1].Type;
                if (type == FourCc("irot") || type == FourCc("imir")) return true;
            }
        }
    }
    return false;
}

// The orientation of an EXIF block as HEIF and AVIF files store it: the TIFF structure after
// a few bytes of offset; 1 without a TIFF header within its first bytes.
int OrientationOfTiffExif(const uint8_t* data, size_t size) {
    const QByteArray block = QByteArray::fromRawData(reinterpret_cast<const char*>(data),
                                                     qsizetype(size));
    for (const char* header : {"II*\0", "MM\0*"}) {
        const qsizetype at = block.left(64).indexOf(QByteArray::fromRawData(header, 4));
        if (at >= 0)
            return OrientationOfExif(
                reinterpret_cast<const unsigned char*>(
                    (QByteArrayLiteral("Exif\0\0") + block.mid(at)).constData()),
                unsigned(size - size_t(at) + 6));
    }
    return 1;
}

// The colour space that nclx values give (chromaticities of red, green, blue and white as
// x, y pairs; the transfer characteristics code of ITU-T H.273). The BT.709 family of
// transfer codes is taken as sRGB's curve, as displays show it; codes Qt has no curve for
// (PQ, HLG) too.
QColorSpace NclxSpace(const float xy[8], int transfer) {
    const auto point = [xy](int i) { return QPointF(xy[2 * i], xy[2 * i + 1]); };
    using F = QColorSpace::TransferFunction;
    const struct {
        int Code;
        F Function;
        float Gamma;
    } kCurves[] = {{4, F::Gamma, 2.2f}, {5, F::Gamma, 2.8f}, {8, F::Linear, 0.0f}};
    F function = F::SRgb;
    float gamma = 0.0f;
    for (const auto& c : kCurves)
        if (c.Code == transfer) function = c.Function, gamma = c.Gamma;
    return QColorSpace(point(3), point(0), point(1), point(2), function, gamma);
}

// What a HEIF or AVIF decoder hands on: the picture (RGB32, or ARGB32 with transparency, in
// the colour space its file gives) and the orientation still to apply.
struct THeifDecode {
    QImage Image;
    QColorSpace Space;
    TOrientation Orientation = kOrientations[0];
};

// One decode's libheif objects, released together. libheif registers its decoders once, on
// first use from whichever thread decodes first.
struct THeifContext {
    THeifContext() {
        static std::once_flag initialised;
        std::call_once(initialised, [] { heif_init(nullptr); }); // held to the process's end
        Context = heif_context_alloc();
    }
    heif_context* Context = nullptr;
    heif_image_handle* Handle = nullptr;
    heif_image* Image = nullptr;
    ~THeifContext() {
        heif_image_release(Image);
        heif_image_handle_release(Handle);
        heif_context_free(Context);
    }
};

int HeifExifOrientation(heif_image_handle* handle) {
    heif_item_id id = 0;
    if (heif_image_handle_get_list_of_metadata_block_IDs(handle, "Exif", &id, 1) != 1) return 1;
    std::vector<uint8_t> exif(heif_image_handle_get_metadata_size(handle, id));
    if (exif.empty() || heif_image_handle_get_metadata(handle, id, exif.data()).code)
        return 1;
    return OrientationOfTiffExif(exif.data(), exif.size());
}

QColorSpace HeifSpace(heif_image_handle* handle) {
    switch (heif_image_handle_get_color_profile_type(handle)) {
    case heif_color_profile_type_rICC:
    case heif_color_profile_type_prof: {
        QByteArray icc(qsizetype(heif_image_handle_get_raw_color_profile_size(handle)), '\0');
        if (heif_image_handle_get_raw_color_profile(handle, icc.data()).code) return {};
        return QColorSpace::fromIccProfile(icc);
    }
    case heif_color_profile_type_nclx: {
        heif_color_profile_nclx* nclx = nullptr;
        if (heif_image_handle_get_nclx_color_profile(handle, &nclx).code) return {};
        const float xy[8] = {nclx->color_primary_red_x,   nclx->color_primary_red_y,
                             nclx->color_primary_green_x, nclx->color_primary_green_y,
                             nclx->color_primary_blue_x,  nclx->color_primary_blue_y,
                             nclx->color_primary_white_x, nclx->color_primary_white_y};
        const QColorSpace space = NclxSpace(xy, int(nclx->transfer_characteristics));
        heif_nclx_color_profile_free(nclx);
        return space;
    }
    default:
        return {};
    }
}

// A HEIF file's primary image at full size: libheif applies the file's crop, rotation and
// mirroring itself (all of them are left out with ExifOrientation off); an EXIF orientation
// applies only to a file without rotation or mirroring (HeifTurnsItself). libheif's own limit
// (32768 pixels a side) stays: the budget is checked on the header's size before decoding.
THeifDecode DecodeHeifPixels(const QByteArray& bytes, const TDecodeOptions& options) {
    THeifContext heif;
    if (!heif.Context) return {};
    if (heif_context_read_from_memory_without_copy(heif.Context, bytes.constData(),
                                                   size_t(bytes.size()), nullptr)
            .code ||
        heif_context_get_primary_image_handle(heif.Context, &heif.Handle).code)
        return {};
    // The full picture as stored bounds what comes back, cropped and turned or not.
    const QSize stored(heif_image_handle_get_ispe_width(heif.Handle),
                       heif_image_handle_get_ispe_height(heif.Handle));
    if (!Reserve(options, stored)) return {};
    heif_decoding_options* decoding = heif_decoding_options_alloc();
    decoding->ignore_transformations = !options.ExifOrientation;
    const heif_error error = heif_decode_image(heif.Handle, &heif.Image, heif_colorspace_RGB,
                                               heif_chroma_interleaved_RGBA, decoding);
    heif_decoding_options_free(decoding);
    if (error.code) return {};
    const int w = heif_image_get_width(heif.Image, heif_channel_interleaved),
              h = heif_image_get_height(heif.Image, heif_channel_interleaved);
    if (!WithinBudget(w, h) || qint64(w) * h > qint64(stored.width()) * stored.height())
        return {};
    int stride = 0;
    const uint8_t* rows =
        heif_image_get_plane_readonly(heif.Image, heif_channel_interleaved, &stride);
    const bool alpha = heif_image_handle_has_alpha_channel(heif.Handle);
    QImage image(w, h, alpha ? QImage::Format_RGBA8888 : QImage::Format_RGBX8888);
    if (!rows || image.isNull()) return {};
    for (int y = 0; y < h; ++y)
        std::memcpy(image.scanLine(y), rows + qsizetype(y) * stride, size_t(w) * 4);
    heif_image_release(std::exchange(heif.Image, nullptr)); // before the conversion's pixels
    image.convertTo(alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32); // in place
    const int exif = options.ExifOrientation && !HeifTurnsItself(bytes)
                         ? HeifExifOrientation(heif.Handle)
                         : 1;
    return {std::move(image), HeifSpace(heif.Handle), kOrientations[exif - 1]};
}

// The orientation of an AVIF's irot (turned anticlockwise by 90 degrees `angle` times) and
// imir (then mirrored: mode 0 top to bottom, 1 left to right) as the EXIF value it stands for.
int AvifOrientation(const avifImage* image) {
    constexpr int kByAngle[3][4] = {{1, 8, 3, 6},  // no mirroring
                                    {4, 5, 2, 7},  // mirrored top to bottom
                                    {2, 7, 4, 5}}; // mirrored left to right
    const int angle = image->transformFlags & AVIF_TRANSFORM_IROT ? image->irot.angle & 3 : 0;
    const int mirror =
        image->transformFlags & AVIF_TRANSFORM_IMIR ? 1 + (image->imir.mode & 1) : 0;
    return kByAngle[mirror][angle];
}

QColorSpace AvifSpace(const avifImage* image) {
    if (image->icc.size > 0)
        return QColorSpace::fromIccProfile(QByteArray::fromRawData(
            reinterpret_cast<const char*>(image->icc.data), qsizetype(image->icc.size)));
    float xy[8];
    avifColorPrimariesGetValues(image->colorPrimaries, xy);
    return NclxSpace(xy, int(image->transferCharacteristics));
}

// An AVIF's first image at full size, as stored (libavif applies no crop, rotation or
// mirroring); the orientation its irot and imir give, else its EXIF block's.
THeifDecode DecodeAvifPixels(const QByteArray& bytes, const TDecodeOptions& options) {
    std::unique_ptr<avifDecoder, void (*)(avifDecoder*)> decoder(avifDecoderCreate(),
                                                                 avifDecoderDestroy);
    if (!decoder) return {};
    decoder->imageSizeLimit = uint32_t(PictureMemoryBudget / 4); // pixels
    if (avifDecoderSetIOMemory(decoder.get(), reinterpret_cast<const uint8_t*>(bytes.constData()),
                               size_t(bytes.size())) != AVIF_RESULT_OK ||
        avifDecoderParse(decoder.get()) != AVIF_RESULT_OK)
        return {};
    const avifImage* header = decoder->image;
    const QSize size(int(std::min<uint32_t>(header->width, INT_MAX)),
                     int(std::min<uint32_t>(header->height, INT_MAX)));
    if (!Reserve(options, size) || avifDecoderNextImage(decoder.get()) != AVIF_RESULT_OK)
        return {};
    const avifImage* image = decoder->image;
    if (QSize(int(image->width), int(image->height)) != size) return {};
    const bool alpha = image->alphaPlane != nullptr;
    QImage pixels(size, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (pixels.isNull()) return {};
    avifRGBImage rgb;
    avifRGBImageSetDefaults(&rgb, image);
    rgb.format = AVIF_RGB_FORMAT_BGRA; // the bytes of RGB32 and ARGB32 pixels
    rgb.depth = 8;
    rgb.pixels = pixels.bits();
    rgb.rowBytes = uint32_t(pixels.bytesPerLine());
    if (avifImageYUVToRGB(image, &rgb) != AVIF_RESULT_OK) return {};
    int orientation = 1;
    if (options.ExifOrientation)
        orientation = image->transformFlags & (AVIF_TRANSFORM_IROT | AVIF_TRANSFORM_IMIR)
                          ? AvifOrientation(image)
                          : OrientationOfTiffExif(image->exif.data, image->exif.size);
    return {std::move(pixels), AvifSpace(image), kOrientations[orientation - 1]};
}

// A HEIF or AVIF picture as a bitmap: in sRGB, transparency over the background colour,
// fitted and turned upright.
template <THeifDecode (*DecodePixels)(const QByteArray&, const TDecodeOptions&)>
QImage DecodeHeifLike(const QByteArray& bytes, const TDecodeOptions& options) {
    THeifDecode decoded = DecodePixels(bytes, options);
    return Finished({InSrgb(std::move(decoded.Image), decoded.Space), decoded.Orientation},
                    options);
}

// Qt's GIF reader hands over a first image that the end of the data cut short as if it were
// whole. This walks the blocks (not the pixels) up to the end of the first image's data:
// false when the data ends before that, or no image comes first.
bool GifFirstImageComplete(const QByteArray& bytes) {
    const auto* p = reinterpret_cast<const uint8_t*>(bytes.constData());
    const qsizetype n = bytes.size();
    const auto colourTable = [](uint8_t flags) {
        return flags & 0x80 ? 3 * (qsizetype(2) << (flags & 7)) : 0;
    };
    qsizetype i = 13; // signature and version (6), logical screen descriptor (7)
    if (n < i) return false;
    i += colourTable(p[10]);
    // Sub-blocks: a length byte, then that many bytes, up to a zero length.
    const auto skipSubBlocks = [&] {
        while (i < n) {
            const int length = p[i++];
            if (length == 0) return true;
            i += length;
        }
        return false;
    };
    while (i < n) {
        const uint8_t block = p[i++];
        if (block == 0x21) { // extension: its label, then its sub-blocks
            ++i;
            if (!skipSubBlocks()) return false;
        } else if (block == 0x2C) { // image descriptor (9), colour table, LZW code size, data
            if (i + 9 > n) return false;
            i += 9 + colourTable(p[i + 8]) + 1;
            return skipSubBlocks();
        } else {
            return false;
        }
    }
    return false;
}

QImage DecodeGif(const QByteArray& bytes, const TDecodeOptions& options) {
    if (!GifFirstImageComplete(bytes)) return QImage();
    QBuffer buffer;
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly)) return QImage();
    return DecodeToBitmap<kGif>(buffer, options);
}

// Icons keep their transparency; composing flattens them onto the background colour.
QImage DecodeIco(QIODevice& device, const TDecodeOptions& options) {
    return ReadWithQt(device, "ico", options).Image;
}

// A decoder takes the file's bytes whole, or reads them from the file as it goes (so that
// only its reader's buffers are held beside the pixels, not the whole file): one of the two.
struct TDecoder {
    const char* extension;
    QImage (*decodeBytes)(const QByteArray&, const TDecodeOptions&);
    QImage (*decodeDevice)(QIODevice&, const TDecodeOptions&);
    bool bitmap; // an opaque RGB32 bitmap comes back: composing has nothing to flatten
};

// Metafiles (.WMF, .EMF) have no reader here and fail like any unknown extension.
const TDecoder kDecoders[] = {
    {".JPG", DecodeJpeg, nullptr, true},
    {".JPEG", DecodeJpeg, nullptr, true},
    {".GIF", DecodeGif, nullptr, true},
    {".BMP", nullptr, DecodeToBitmap<kBmp>, true},
    {".ICO", nullptr, DecodeIco, false},
    {".PNG", nullptr, DecodeToBitmap<kPng>, true},
    {".WEBP", nullptr, DecodeToBitmap<kWebp>, true},
    {".TIF", nullptr, DecodeToBitmap<kTiff>, true},
    {".TIFF", nullptr, DecodeToBitmap<kTiff>, true},
    {".HEIC", DecodeHeifLike<DecodeHeifPixels>, nullptr, true},
    {".HEIF", DecodeHeifLike<DecodeHeifPixels>, nullptr, true},
    {".AVIF", DecodeHeifLike<DecodeAvifPixels>, nullptr, true},
};

const TDecoder* FindDecoder(const QString& extension) {
    const QString ext = NormalExtension(extension);
    for (const TDecoder& decoder : kDecoders)
        if (ext == QLatin1String(decoder.extension)) return &decoder;
    return nullptr;
}

const TDecoder* DecoderFor(const QString& extension, const TDecodeOptions& options) {
    if (!options.ExtraFormats && IsExtraPictureEnding(extension)) return nullptr;
    return FindDecoder(extension);
}

} // namespace

QStringList DecodedExtensions() {
    QStringList extensions;
    for (const TDecoder& decoder : kDecoders) extensions << QLatin1String(decoder.extension);
    return extensions;
}

QString UpperExtension(const QString& fileName) {
    const QString name = QFileInfo(fileName).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : name.mid(dot).toUpper();
}

QString NormalExtension(const QString& extension) {
    QString ext = extension.toUpper();
    if (!ext.startsWith(QLatin1Char('.'))) ext.prepend(QLatin1Char('.'));
    return ext;
}

QImage DecodeBytes(const QByteArray& bytes, const QString& extension,
                   const TDecodeOptions& options) {
    const TDecoder* decoder = DecoderFor(extension, options);
    if (!decoder) return QImage();
    if (decoder->decodeBytes) return decoder->decodeBytes(bytes, options);
    QBuffer buffer;
    buffer.setData(bytes);
    return buffer.open(QIODevice::ReadOnly) ? decoder->decodeDevice(buffer, options) : QImage();
}

bool DecodesToBitmap(const QString& extension) {
    const TDecoder* decoder = FindDecoder(extension);
    return decoder && decoder->bitmap;
}

QImage DecodePictureFile(const QString& fileName, const TDecodeOptions& options) {
    const QString ext = UpperExtension(fileName);
    if (ext.isEmpty()) return QImage();
    const TDecoder* decoder = DecoderFor(ext, options);
    if (!decoder) return QImage();
    // A file larger than the pixel budget is not read at all.
    if (decoder->decodeDevice) {
        QFile file;
        if (!OpenRegularFile(file, fileName) || file.size() > PictureMemoryBudget) return QImage();
        return decoder->decodeDevice(file, options);
    }
    const std::optional<QByteArray> bytes = ReadRegularFile(fileName, PictureMemoryBudget);
    return bytes ? decoder->decodeBytes(*bytes, options) : QImage();
}
