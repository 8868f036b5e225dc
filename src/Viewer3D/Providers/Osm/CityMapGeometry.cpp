#include "CityMapGeometry.h"

#include "OsmBuildingMesh.h"
#include "OsmParser.h"
#include "SettingsFact.h"
#include "SettingsManager.h"
#include "Viewer3DMapProvider.h"
#include "Viewer3DSettings.h"

MOX_LOGGING_CATEGORY(CityMapGeometryLog, "Viewer3d.CityMapGeometry")

CityMapGeometry::CityMapGeometry(QQuick3DObject *parent)
    : QQuick3DGeometry(parent)
{
    SettingsFact *osmFilePath = SettingsManager::instance()->viewer3DSettings()->osmFilePath();
    _setOsmFilePath(osmFilePath->rawValue());
    (void) connect(osmFilePath, &Fact::rawValueChanged, this, &CityMapGeometry::_setOsmFilePath);
    (void) connect(&_meshBuild, &QFutureWatcherBase::finished, this, &CityMapGeometry::_onMeshBuilt);
}

CityMapGeometry::~CityMapGeometry()
{
    _cancelMeshBuild();
}

void CityMapGeometry::_cancelMeshBuild()
{
    _meshBuild.cancel();
    _meshPending = false;
}

void CityMapGeometry::_clearMesh()
{
    clear();
    setStride(OsmBuildingMesh::kVertexStride);
    _setParts({});
}

void CityMapGeometry::_setParts(const QList<QByteArray> &parts)
{
    if (parts.isEmpty() && _parts.isEmpty()) {
        return;
    }
    _parts = parts;
    _shownParts = 0;
    emit partsChanged();
    emit shownPartsChanged();
}

void CityMapGeometry::showNextPart()
{
    if (_shownParts >= _parts.size()) {
        return;
    }
    ++_shownParts;
    emit shownPartsChanged();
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
    _cancelMeshBuild();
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
    _cancelMeshBuild();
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
    if (!_parser) {
        _clearMesh();
        qCDebug(CityMapGeometryLog) << "updateViewer: no OSM parser set";
        return;
    }
    if (!_parser->isMapLoaded()) {
        _cancelMeshBuild();
        _clearMesh();
        return;
    }
    // A build still running started from older buildings or another storey height.
    _cancelMeshBuild();
    _meshBuild.setFuture(_parser->buildBuildingMeshPartsInBackground(kPartBytes));
    _meshPending = true;
}

void CityMapGeometry::_onMeshBuilt()
{
    // The finish of a build given up or replaced since may still arrive: only the build being
    // watched counts, and only once.
    if (!_meshPending || !_meshBuild.isFinished() || _meshBuild.isCanceled() || (_meshBuild.future().resultCount() == 0)) {
        return;
    }
    _meshPending = false;
    const QList<QByteArray> parts = _meshBuild.result();
    _clearMesh();
    if (parts.size() > 1) {
        // Drawn in pieces; this geometry stays empty.
        _vertexData.clear();
        qCDebug(CityMapGeometryLog) << "Building mesh generated:" << parts.size() << "pieces of up to" << kPartBytes << "bytes";
        _setParts(parts);
        update();
        emit meshUpdated();
        return;
    }
    _vertexData = parts.value(0);
    qCDebug(CityMapGeometryLog) << "Building mesh generated:" << _vertexData.size() << "bytes";
    if (!_vertexData.isEmpty()) {
        setVertexData(_vertexData);
        setPrimitiveType(QQuick3DGeometry::PrimitiveType::Triangles);
        addAttribute(QQuick3DGeometry::Attribute::PositionSemantic, OsmBuildingMesh::kPositionOffset, QQuick3DGeometry::Attribute::F32Type);
        addAttribute(QQuick3DGeometry::Attribute::NormalSemantic, OsmBuildingMesh::kNormalOffset, QQuick3DGeometry::Attribute::F32Type);
    }
    update();
    emit meshUpdated();
}

CityMapPartGeometry::CityMapPartGeometry(QQuick3DObject *parent)
    : QQuick3DGeometry(parent)
{
    setStride(OsmBuildingMesh::kVertexStride);
}

void CityMapPartGeometry::setSource(CityMapGeometry *source)
{
    if (source == _source) {
        return;
    }
    if (_source) {
        (void) disconnect(_source, nullptr, this, nullptr);
    }
    _source = source;
    if (_source) {
        // New pieces: whatever this one showed belongs to the old mesh.
        (void) connect(_source, &CityMapGeometry::partsChanged, this, [this]() { _refresh(true); });
        (void) connect(_source, &CityMapGeometry::shownPartsChanged, this, [this]() { _refresh(false); });
    }
    emit sourceChanged();
    _refresh(true);
}

void CityMapPartGeometry::setPart(int part)
{
    if (part == _part) {
        return;
    }
    _part = part;
    emit partChanged();
    _refresh(true);
}

void CityMapPartGeometry::_refresh(bool piecesReplaced)
{
    const bool show = _source && (_part >= 0) && (_part < _source->shownParts());
    if ((show == _shown) && !piecesReplaced) {
        return;
    }
    _shown = show;
    clear();
    setStride(OsmBuildingMesh::kVertexStride);
    if (show) {
        setVertexData(_source->partBytes(_part));
        setPrimitiveType(QQuick3DGeometry::PrimitiveType::Triangles);
        addAttribute(QQuick3DGeometry::Attribute::PositionSemantic, OsmBuildingMesh::kPositionOffset, QQuick3DGeometry::Attribute::F32Type);
        addAttribute(QQuick3DGeometry::Attribute::NormalSemantic, OsmBuildingMesh::kNormalOffset, QQuick3DGeometry::Attribute::F32Type);
    }
    update();
}
