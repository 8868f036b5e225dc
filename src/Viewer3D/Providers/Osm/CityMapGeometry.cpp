#include "CityMapGeometry.h"

#include "OsmParser.h"
#include "SettingsFact.h"
#include "SettingsManager.h"
#include "Viewer3DMapProvider.h"
#include "Viewer3DSettings.h"

MOX_LOGGING_CATEGORY(CityMapGeometryLog, "Viewer3d.CityMapGeometry")

namespace {
// One position of three floats per vertex.
constexpr int kVertexStride = 3 * sizeof(float);
}

CityMapGeometry::CityMapGeometry(QQuick3DObject *parent)
    : QQuick3DGeometry(parent)
{
    SettingsFact *osmFilePath = SettingsManager::instance()->viewer3DSettings()->osmFilePath();
    _setOsmFilePath(osmFilePath->rawValue());
    (void) connect(osmFilePath, &Fact::rawValueChanged, this, &CityMapGeometry::_setOsmFilePath);
}

void CityMapGeometry::_clearMesh()
{
    clear();
    setStride(kVertexStride);
}

void CityMapGeometry::setModelName(const QString &name)
{
    if (name != _modelName) {
        _modelName = name;
        emit modelNameChanged();
    }
}

void CityMapGeometry::setMapProvider(Viewer3DMapProvider *provider)
{
    if (provider == _mapProvider) {
        return;
    }
    if (_parser) {
        (void) disconnect(_parser, &OsmParser::buildingLevelHeightChanged, this, &CityMapGeometry::_updateViewer);
    }
    if (_mapProvider) {
        (void) disconnect(_mapProvider, &Viewer3DMapProvider::mapChanged, this, &CityMapGeometry::_updateViewer);
    }
    _mapProvider = provider;
    _parser = qobject_cast<OsmParser *>(provider);
    if (_parser) {
        (void) connect(_parser, &OsmParser::buildingLevelHeightChanged, this, &CityMapGeometry::_updateViewer);
    }
    if (_mapProvider) {
        (void) connect(_mapProvider, &Viewer3DMapProvider::mapChanged, this, &CityMapGeometry::_updateViewer);
    }
    emit mapProviderChanged();
    (void) _rebuildBuildings();
}

void CityMapGeometry::_setOsmFilePath(const QVariant &value)
{
    _clearMesh();
    _vertexData.clear();
    update();
    _osmFilePath = value.toString();
    qCDebug(CityMapGeometryLog) << "OSM file path set to:" << _osmFilePath;
    emit osmFilePathChanged();
    (void) _rebuildBuildings();
}

bool CityMapGeometry::_rebuildBuildings()
{
    if (!_parser) {
        return false;
    }
    _parser->requestBuildingParse(_osmFilePath);
    return true;
}

void CityMapGeometry::_updateViewer()
{
    _clearMesh();
    if (!_parser) {
        qCDebug(CityMapGeometryLog) << "updateViewer: no OSM parser set";
        return;
    }
    if (!_parser->isMapLoaded()) {
        return;
    }
    _vertexData = _parser->buildBuildingMesh();
    qCDebug(CityMapGeometryLog) << "Building mesh generated:" << _vertexData.size() << "bytes";
    if (!_vertexData.isEmpty()) {
        setVertexData(_vertexData);
        setPrimitiveType(QQuick3DGeometry::PrimitiveType::Triangles);
        addAttribute(QQuick3DGeometry::Attribute::PositionSemantic, 0, QQuick3DGeometry::Attribute::F32Type);
    }
    update();
}
