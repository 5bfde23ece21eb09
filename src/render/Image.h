// Images: grid sheets, trimmed atlas frames, compressed one-cel-at-a-time
// sheets, drawable surfaces, child copies and atlas pieces.
#pragma once

#include "render/ImageRenderTarget.h"
#include "render/Rect.h"
#include "render/RenderDevice.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tilvora {

class ImageChild;
class Transform;
struct ImageData;

// Texture flags.
struct ImageFlags {
    static constexpr int MinSubdivide = 0x01;     // exact power-of-two tiles, no per-cel tiles
    static constexpr int RenderTarget = 0x02;     // textures are device render targets
    static constexpr int TexturesValid = 0x04;
    static constexpr int SingleFrame = 0x08;      // pixels kept as compressed cels
    static constexpr int Palette = 0x10;          // compressed cels with a palette
    static constexpr int Format8888 = 0x20;
    static constexpr int Format4444 = 0x40;
};

// One explicit cel: the trimmed pixels at source in the image, placed at
// destOffset inside an untrimmed frame of width x height.
struct FrameRecord {
    float sourceX = 0, sourceY = 0, sourceWidth = 0, sourceHeight = 0;
    float destOffsetX = 0, destOffsetY = 0;
    float width = 0, height = 0;
    bool operator==(const FrameRecord& other) const = default;
};

struct AtlasPieceRecord {
    std::string name;
    int columns = 1;
    int rows = 1;
    int firstCel = 0;                   // index of its first frame in the atlas's frame list
    std::vector<FrameRecord> frames;
};

struct TextureTile {
    std::unique_ptr<DeviceTexture> texture;
    int width = 0;    // texture size
    int height = 0;
};

struct TextureSet {
    std::vector<TextureTile> tiles;     // row by row
    int columns = 0;
    int rows = 0;
    int tileWidth = 0;
    int tileHeight = 0;
    Rect region;                        // image pixels covered by the tiles
    float maxU = 0;
    float maxV = 0;
    PixelFormat format = PixelFormat::A8R8G8B8;
    int flags = 0;
    int version = 0;
    std::int64_t textureBytes = 0;
};

// A compressed cel: runs of transparent pixels and packed colours.
struct CompressedCel {
    std::vector<std::uint8_t> data;
    int bytesPerUnit = 4;                // 4, 2, or 1 with a palette
    std::vector<std::uint16_t> palette;  // A4R4G4B4 colours, sorted; only with 1
};

class ImageInterface {
public:
    std::string name;
    int width = 0;        // one image, in pixels
    int height = 0;
    int bitsWidth = 0;    // the pixel buffer
    int bitsHeight = 0;
};

class Image : public ImageInterface {
public:
    Image();
    virtual ~Image();
    virtual int GetWidth() const;       // one cel: width / columns, or the first frame's width
    virtual int GetHeight() const;
    virtual Rect GetCelRect(int column, int row) const;
    virtual Rect GetCelRect(int cel) const;
    virtual int GetBitsWidth() const;
    virtual int GetBitsHeight() const;
    virtual Rect GetBitsCelRect(int column, int row) const;
    virtual Rect GetBitsCelRect(int cel) const;
    virtual int GetFlags() const;
    virtual bool IsAtlas() const;
    // The image whose textures are drawn.
    virtual Image* GetTextureImage();
    // Turns a cel and an optional source rectangle (in the cel) into the
    // texture image to draw and the rectangle to draw from it; x and y (or
    // the matrix, for draws about the centre) are adjusted for trimmed frames.
    virtual Image* Resolve(int cel, float& x, float& y, FRect* source, Transform* matrix);
    // Premultiplied ARGB of (x, y) in the cel; 0 outside it.
    virtual std::uint32_t GetPixel(int x, int y, int cel);
    virtual bool HasDirectPixels() const;
    virtual std::unique_ptr<ImageChild> CreateChild();

    // Whether this image draws through device textures (image surfaces do).
    virtual bool EnsureTextures(RenderDevice& device, const FPoint* point);
    virtual const TextureSet* GetTextures() const { return nullptr; }

    int GetCelCount() const;
    const std::vector<FrameRecord>& GetFrames() const { return frames; }

    std::string path;
    bool premultiplied = true;
    int rows = 1;
    int columns = 1;

protected:
    // Frame geometry shared by surfaces and pieces.
    Rect frameCelRect(int cel) const;
    // One cel of a sheet of that width or height (the first frame's size
    // when the image has frames).
    int celWidth(int sheetWidth) const;
    int celHeight(int sheetHeight) const;
    // Cel number cel of cels across x down pixels, counted along the rows (its
    // frame's rectangle when the image has frames).
    Rect celRect(int cel, int across, int down) const;
    Image* resolveFrames(const std::vector<FrameRecord>& frameList, int cel, float& x, float& y, FRect* source,
                         Transform* matrix);

    std::vector<FrameRecord> frames;    // explicit cels; empty for grid images
};

// An image with pixels, textures and a render surface, and a drawing target.
class ImageSurface : public Image, public ImageRenderTarget {
public:
    explicit ImageSurface(bool isRenderTargetImage = false);
    ~ImageSurface() override;
    ImageSurface(const ImageSurface&) = delete;
    ImageSurface& operator=(const ImageSurface&) = delete;

    // Both bases ask for the size; a target's size is one cel's.
    int GetWidth() const override { return Image::GetWidth(); }
    int GetHeight() const override { return Image::GetHeight(); }
    int GetFlags() const override { return flags; }
    bool IsAtlas() const override;
    Image* Resolve(int cel, float& x, float& y, FRect* source, Transform* matrix) override;
    std::uint32_t GetPixel(int x, int y, int cel) override;
    bool HasDirectPixels() const override;
    std::unique_ptr<ImageChild> CreateChild() override;
    virtual ImageSurface* GetPixelsImage();
    virtual void Compact();

    void Resize(int newWidth, int newHeight);
    // Copies the pixels in (premultiplying them when asked).
    void SetPixels(bool premultiplyFlag, const std::uint32_t* pixels, int newWidth, int newHeight);
    // The pixel buffer, read back or recovered on demand; null when there is none.
    std::uint32_t* GetPixels();
    void Clear();
    bool EnsureTextures(RenderDevice& device, const FPoint* point) override;
    const TextureSet* GetTextures() const override { return textures.get(); }
    bool EnsureRenderSurface();
    // Before the device goes: pixels are read back and device objects
    // released; content that lives only on the device is dropped.
    void ReleaseDeviceData();
    void PurgePixels();
    // The pixels now are those of the image file at `path`, as loaded.
    void RememberFileSource();
    // Frees pixels the image file can give again (read anew when next
    // needed, and freed again once they filled the textures); false when
    // the image has none to free or the file cannot stand in for them.
    bool ReleaseFilePixels();
    bool PixelsComeFromFile() const { return fileVersion == version; }

    void SetFlags(int newFlags) { flags = newFlags; }
    void SetFrames(std::vector<FrameRecord> newFrames) { frames = std::move(newFrames); }
    void AddPiece(AtlasPieceRecord piece);
    const std::vector<AtlasPieceRecord>& GetPieces() const { return pieces; }
    const std::vector<CompressedCel>& GetCompressedCels() const { return compressedFrames; }
    int GetVersion() const { return version; }
    PixelFormat GetFormat() const { return format; }  // of the render surface
    bool IsRenderTargetImage() const { return isRenderTargetImage; }
    bool IsDeviceOnly() const { return deviceOnly; }
    bool HasPixelBuffer() const { return !pixels.empty(); }
    bool HasRenderSurface() const { return renderSurface != nullptr; }
    DeviceSurface* GetRenderSurface() { return renderSurface.get(); }
    // Wraps an existing device surface (the back buffer); nothing is read back.
    void WrapDeviceSurface(std::unique_ptr<DeviceSurface> surface, int surfaceWidth, int surfaceHeight);
    // Bytes held by the compressed cels.
    std::int64_t CompressedBytes() const;
    int GetCelWidth() const { return celWidth; }
    int GetCelHeight() const { return celHeight; }
    // A compressed cel expanded to celWidth x celHeight premultiplied ARGB words.
    std::vector<std::uint32_t> ExpandCel(int cel) const;
    // Every compressed cel expanded back into a width x height sheet.
    std::vector<std::uint32_t> ExpandAllCels() const;

    // ImageRenderTarget.
    void FillPolygon(const FPoint* points, int pointCount, const FRect& clip, const Color& color,
                     const DrawState& state) override;
    void FillRect(const Rect& rect, const Color& color, const DrawState& state) override;
    void ClearRect(const Rect& rect) override;
    void DrawLine(float x1, float y1, float x2, float y2, const Color& color, const DrawState& state) override;
    void DrawLines(const std::vector<FPoint>& points, const FRect& clip, const Color& color,
                   const DrawState& state) override;
    void DrawLineSmooth(float x1, float y1, float x2, float y2, const Color& color,
                        const DrawState& state) override;
    void Blit(Image* image, float x, float y, const FRect& source, const Color& color,
              const DrawState& state) override;
    void DrawImage(Image* image, float x, float y, const FRect& source, const FRect& clip, const Color& color,
                   const DrawState& state) override;
    void DrawImageTransformed(Image* image, float x, float y, const Matrix16& matrix, const FRect& clip,
                              const Color& color, const DrawState& state, const FRect& source) override;
    void DrawTriangles(Image* image, const Color& color, const TriVertex* vertices, int vertexCount,
                       const DrawState& state, float x, float y) override;
    void DrawImage2(Image* image, float x, float y, const FRect& source, Image* second,
                    const FRect& secondSource, const Color& color, const DrawState& state) override;
    void DrawImage2Clipped(Image* image, float x, float y, const FRect& source, Image* second,
                           const FRect& secondSource, const FRect& clip, const Color& color,
                           const DrawState& state) override;
    void DrawImageBatch(Image* image, const std::vector<BatchQuad>& quads, const DrawState& state) override;
    void DrawImageBatch2(Image* image, Image* second, const std::vector<BatchQuad2>& quads,
                         const DrawState& state) override;
    void DrawImageTessellated(Image* image, const Matrix16& matrix, const FRect& source, int rows,
                              int columns, const FRect& clip, const Color& color, const DrawState& state,
                              float x, float y) override;

protected:
    // Opens this image as the device's drawing target; false while the
    // device is not ready or the image cannot be drawn into.
    bool beginDrawing(RenderDevice& device);
    // The image whose pixels stand for this one's (see GetPixelsImage).
    ImageSurface* pixelSource();
    Rect textureRegionFor(const FPoint* point, int& cel) const;
    bool buildTiles(RenderDevice& device, const Rect& region, PixelFormat format);
    bool fillTiles(RenderDevice& device, const std::uint32_t* source, int sourcePitch);
    void releaseTextures();
    void compressCels(const std::uint32_t* pixels, int pixelsWidth, bool premultiplyFlag);
    bool recoverPixelsFromTextures();
    bool reloadFilePixels();
    std::uint32_t* pixelBuffer();  // GetPixels without marking the pixels as asked for
    bool fileCanStandIn() const;

    std::vector<std::uint32_t> pixels;   // premultiplied ARGB (unless premultiplied is false); empty = none
    std::unique_ptr<TextureSet> textures;
    int flags = 0;
    std::unique_ptr<DeviceSurface> renderSurface;
    PixelFormat format = PixelFormat::A8R8G8B8;
    int version = 0;
    int fileVersion = -1;  // the version whose pixels are the file's, if any
    bool pixelsAsked = false;  // GetPixels was called (hit tests read them again and again)
    bool wrapsDeviceSurface = false;
    bool deviceOnly = false;
    bool deviceDirty = false;
    bool texturesDirty = false;
    int celWidth = 0;
    int celHeight = 0;
    std::vector<CompressedCel> compressedFrames;
    std::vector<AtlasPieceRecord> pieces;
    bool isRenderTargetImage = false;
    bool surfaceIsTile = false;     // the render surface is the single tile's own surface
};

// A private, drawable copy of a surface: textures start from the parent's
// pixels, the cel geometry is the parent's.
class ImageChild : public ImageSurface {
public:
    explicit ImageChild(ImageSurface* parentImage);
    Rect GetCelRect(int column, int row) const override;
    Rect GetCelRect(int cel) const override;
    Rect GetBitsCelRect(int column, int row) const override;
    Rect GetBitsCelRect(int cel) const override;
    Image* Resolve(int cel, float& x, float& y, FRect* source, Transform* matrix) override;
    std::uint32_t GetPixel(int x, int y, int cel) override;
    ImageSurface* GetPixelsImage() override;

    ImageSurface* parent;
};

// One named piece of an atlas, drawn from the atlas's textures.
class ImageAtlasPiece : public Image {
public:
    ImageAtlasPiece(ImageSurface* atlasImage, int pieceIndex);
    Rect GetCelRect(int column, int row) const override;
    Rect GetCelRect(int cel) const override;
    Rect GetBitsCelRect(int column, int row) const override;
    Rect GetBitsCelRect(int cel) const override;
    Image* GetTextureImage() override { return atlas; }
    Image* Resolve(int cel, float& x, float& y, FRect* source, Transform* matrix) override;
    std::uint32_t GetPixel(int x, int y, int cel) override;
    std::unique_ptr<ImageChild> CreateChild() override;
    bool EnsureTextures(RenderDevice& device, const FPoint* point) override;
    const TextureSet* GetTextures() const override { return atlas->GetTextures(); }

    ImageSurface* atlas;
    int firstCel = 0;
};

// Builds an image from decoded pixels: pieces are appended as frames, then
// the pixels are set. Null without data.
std::unique_ptr<ImageSurface> CreateImageFromData(std::unique_ptr<ImageData> data, const std::string& path,
                                                  const std::string& name, bool premultiply, int columns,
                                                  int rows, int flags,
                                                  const std::vector<AtlasPieceRecord>& pieces);
// Loads the file (LoadImage with the alpha lookup) and builds the image; null
// when nothing was loaded.
std::unique_ptr<ImageSurface> CreateImageFromFile(const std::string& path, const std::string& name,
                                                  bool premultiply, int columns, int rows, int flags,
                                                  const std::vector<AtlasPieceRecord>& pieces);
std::unique_ptr<ImageAtlasPiece> CreateAtlasPiece(ImageSurface* atlas, int pieceIndex);

}  // namespace tilvora
