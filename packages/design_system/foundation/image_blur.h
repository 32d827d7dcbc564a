#pragma once

class QImage;

// Gaussian blur of images in memory, approximated by three box passes in each direction, which
// is how shadows, frosted glass and soft glows are drawn without a GPU.
class ImageBlur {
public:
    // Blurs image in place. Works on 32-bit premultiplied images and 8-bit alpha masks; other
    // formats are converted to premultiplied ARGB first. Pixels beyond the edge repeat the edge.
    static void gaussian(QImage& image, double sigma);
};
