#pragma once
// A small writer of ASCII DXF (AutoCAD 2018 format, UTF-8 text) for the
// drawings the engine makes itself: the sample drawings and test fixtures.
// Model space only; every entity gets a handle and its subclass markers so
// that strict readers accept the file.

#include <string>
#include <vector>

namespace kovela {

class DxfWriter {
public:
    void addLayer(const std::string& name, int colour);
    void line(const std::string& layer, double x1, double y1, double x2, double y2);
    void rect(const std::string& layer, double x1, double y1, double x2, double y2);
    void circle(const std::string& layer, double cx, double cy, double r);
    void arc(const std::string& layer, double cx, double cy, double r, double startDeg, double endDeg);
    void text(const std::string& layer, double x, double y, double height, const std::string& text);

    // The whole file; extents are computed from the entities.
    std::string str() const;

private:
    std::string nextHandle();
    void extend(double x, double y);
    // Type, handle, layer and subclass marker common to every entity.
    void entityStart(const char* type, const std::string& layer, const char* subclass);

    struct Layer {
        std::string name;
        int colour;
    };
    std::vector<Layer> m_layers;
    std::string m_entities;
    unsigned m_handle = 0x100;
    double m_minX = 0, m_minY = 0, m_maxX = 0, m_maxY = 0;
    bool m_empty = true;
};

}  // namespace kovela
