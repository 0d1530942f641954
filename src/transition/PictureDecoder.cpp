// Picture decoders by extension: libjpeg (libjpeg-turbo) called directly for JPEG, Qt's image
// readers for GIF (first image), BMP and ICO. Every decoder reads the picture's size from its
// header first and refuses a picture over the memory budget before allocating its pixels.
#include "transition/Orvelscreen.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

#include <jerror.h>
#include <jpeglib.h>

namespace {

bool WithinBudget(qint64 width, qint64 height) {
    return width > 0 && height > 0 && width * height * 4 <= PictureMemoryBudget;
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

// Warnings are silent, except the end of the data before the picture is complete: a
// truncated file is refused rather than shown with a grey rest.
void JpegEmitMessage(j_common_ptr cinfo, int level) {
    if (level < 0 && cinfo->err->msg_code == JWRN_JPEG_EOF) JpegErrorExit(cinfo);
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
};

// The source pixel under a destination pixel's centre: the same mapping as StretchCopy, so a
// stretch fused into decoding gives the very pixels of a full decode followed by the stretch.
int SourceIndex(int i, int destination, int source) {
    return int(((2 * int64_t(i) + 1) * source) / (2 * int64_t(destination)));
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
    jpeg_read_header(cinfo, TRUE);
    if (!WithinBudget(cinfo->image_width, cinfo->image_height)) return false;
    job->cmyk = cinfo->jpeg_color_space == JCS_CMYK || cinfo->jpeg_color_space == JCS_YCCK;
    job->adobeInverted = cinfo->saw_Adobe_marker;
    // Rows land in the RGB32 byte order (B, G, R, 0xFF) directly.
    cinfo->out_color_space = job->cmyk ? JCS_CMYK : JCS_EXT_BGRX;
    cinfo->dct_method = JDCT_ISLOW; // the accurate transform
    jpeg_start_decompress(cinfo);
    const int sw = int(cinfo->output_width), sh = int(cinfo->output_height);

    QSize target;
    if (job->options->StretchTo) target = job->options->StretchTo(QSize(sw, sh));
    const bool stretch = target.isValid() && !target.isEmpty() && target != QSize(sw, sh);
    job->result =
        stretch ? QImage(target, QImage::Format_RGB32) : QImage(sw, sh, QImage::Format_RGB32);
    if (job->result.isNull()) return false;
    if (!stretch) {
        JpegFullRows(cinfo, job);
        return true;
    }
    job->row.assign(size_t(sw) * 4, 0);
    job->sourceColumn.resize(size_t(target.width()));
    job->sourceRow.resize(size_t(target.height()));
    for (int x = 0; x < target.width(); ++x)
        job->sourceColumn[size_t(x)] = SourceIndex(x, target.width(), sw);
    for (int y = 0; y < target.height(); ++y)
        job->sourceRow[size_t(y)] = SourceIndex(y, target.height(), sh);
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
    return ok ? job.result : QImage();
}

// --- Qt's readers ----------------------------------------------------------------------------

QImage ReadWithQt(const QByteArray& bytes, const char* format) {
    // Qt's own allocation limit becomes ours (it defaults to less). It is one plain variable
    // that Qt's readers read on every thread that decodes, so it is written once only, before
    // the first read on any thread.
    static std::once_flag limitSet;
    std::call_once(limitSet,
                   [] { QImageReader::setAllocationLimit(int(PictureMemoryBudget >> 20)); });
    QBuffer buffer;
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly)) return QImage();
    QImageReader reader(&buffer, format);
    reader.setAutoDetectImageFormat(false); // the extension picks the reader, not the content
    const QSize size = reader.size();
    if (size.isValid() && !WithinBudget(size.width(), size.height())) return QImage();
    const QImage image = reader.read(); // the first image of a GIF
    if (image.isNull() || !WithinBudget(image.width(), image.height())) return QImage();
    return image;
}

// A bitmap of the working format; transparent areas take the background colour.
QImage ToBitmap(const QImage& image, TColor background) {
    if (image.isNull()) return image;
    if (!image.hasAlphaChannel()) return image.convertToFormat(QImage::Format_RGB32);
    QImage bitmap(image.size(), QImage::Format_RGB32);
    if (bitmap.isNull()) return bitmap;
    bitmap.fill(ColorToQColor(background));
    QPainter painter(&bitmap);
    painter.drawImage(0, 0, image);
    return bitmap;
}

QImage DecodeGif(const QByteArray& bytes, const TDecodeOptions& options) {
    return ToBitmap(ReadWithQt(bytes, "gif"), options.Background);
}

QImage DecodeBmp(const QByteArray& bytes, const TDecodeOptions& options) {
    return ToBitmap(ReadWithQt(bytes, "bmp"), options.Background);
}

// Icons keep their transparency; composing flattens them onto the background colour.
QImage DecodeIco(const QByteArray& bytes, const TDecodeOptions&) {
    return ReadWithQt(bytes, "ico");
}

struct TDecoder {
    const char* extension;
    QImage (*decode)(const QByteArray&, const TDecodeOptions&);
};

// Metafiles (.WMF, .EMF) have no reader here and fail like any unknown extension.
const TDecoder kDecoders[] = {
    {".JPG", DecodeJpeg}, {".JPEG", DecodeJpeg}, {".GIF", DecodeGif},
    {".BMP", DecodeBmp},  {".ICO", DecodeIco},
};

} // namespace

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
    const QString ext = NormalExtension(extension);
    for (const TDecoder& decoder : kDecoders)
        if (ext == QLatin1String(decoder.extension)) return decoder.decode(bytes, options);
    return QImage();
}

QImage DecodePictureFile(const QString& fileName, const TDecodeOptions& options) {
    const QString ext = UpperExtension(fileName);
    if (ext.isEmpty()) return QImage();
    QFile file(fileName);
    // A file larger than the pixel budget is not read at all.
    if (!file.open(QIODevice::ReadOnly) || file.size() > PictureMemoryBudget) return QImage();
    return DecodeBytes(file.readAll(), ext, options);
}

bool LoadJpegBitmap(QImage& bitmap, const QString& fileName) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly) || file.size() > PictureMemoryBudget) return false;
    const QImage image = DecodeJpeg(file.readAll(), {});
    if (image.isNull()) return false;
    bitmap = image;
    return true;
}

bool LoadGifBitmap(QImage& bitmap, const QString& fileName) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly) || file.size() > PictureMemoryBudget) return false;
    const QImage image = DecodeGif(file.readAll(), {});
    if (image.isNull()) return false;
    bitmap = image;
    return true;
}
