/*
 * Shows the buildings of a map file as triangles in a Qt Quick 3D scene. A new path or provider
 * asks the parser for a parse; the provider's mapChanged signal, or a changed storey height, then
 * leads to _updateViewer, which starts a background mesh build whose result _onMeshBuilt takes
 * over. A result of one piece is drawn by CityMapGeometry itself, a larger one is kept in _parts
 * and drawn by CityMapPartGeometry objects that follow its signals. _meshPending ties the steps
 * together: it is true only between the start of a build and its acceptance or cancellation.
 */
#include "CityMapGeometry.h"

#include "OsmBuildingMesh.h"
#include "OsmParser.h"
#include "SettingsFact.h"
#include "SettingsManager.h"
#include "Viewer3DMapProvider.h"
#include "Viewer3DSettings.h"

#include <QtGui/QQuaternion>

#include <algorithm>
#include <cmath>

MOX_LOGGING_CATEGORY(CityMapGeometryLog, "Viewer3d.CityMapGeometry")

CityMapGeometry::CityMapGeometry(QQuick3DObject *parent)
    : QQuick3DGeometry(parent)
{
    setStride(OsmBuildingMesh::kVertexStride);
    SettingsFact *osmFilePath = SettingsManager::instance()->viewer3DSettings()->osmFilePath();
    // No provider is set yet, so this first call only stores the path; setMapProvider asks for the
    // parse later.
    _setOsmFilePath(osmFilePath->rawValue());
    (void) connect(osmFilePath, &Fact::rawValueChanged, this, &CityMapGeometry::_setOsmFilePath);
    (void) connect(&_meshBuild, &QFutureWatcherBase::finished, this, &CityMapGeometry::_onMeshBuilt);
}

CityMapGeometry::~CityMapGeometry()
{
    _cancelMeshBuild();
}

// Cancelling does not wait for the worker, and a finished signal may still be delivered
// afterwards. Clearing _meshPending is what makes _onMeshBuilt ignore it.
void CityMapGeometry::_cancelMeshBuild()
{
    _meshBuild.cancel();
    _meshPending = false;
}

// clear() resets the stride as well, hence the second call. Emptying the pieces signals the
// CityMapPartGeometry objects, which then let go of their vertices too.
void CityMapGeometry::_clearMesh()
{
    clear();
    setStride(OsmBuildingMesh::kVertexStride);
    _setParts({}, {});
}

// Replaces the pieces and starts handing them on from the beginning. The fields are all set before
// the first signal, because the slots of CityMapPartGeometry read the shown count and the view
// flags straight away.
void CityMapGeometry::_setParts(const QList<QByteArray> &parts, const QList<OsmBuildingMesh::Bounds> &bounds)
{
    if (parts.isEmpty() && _parts.isEmpty()) {
        return;
    }
    _parts = parts;
    _partBounds = bounds;
    _partsInView = QList<bool>(parts.size(), true);
    _shownParts = 0;
    emit partsChanged();
    emit shownPartsChanged();
    emit partsInViewChanged();
}

void CityMapGeometry::showNextPart()
{
    if (_shownParts >= _parts.size()) {
        return;
    }
    // Pieces cut by area are smaller than kPartBytes; about that much goes on per frame.
    qsizetype handedOn = 0;
    // The sum is checked before a piece is added, so a call hands on at least one piece and may
    // overshoot: with pieces of 3 MiB and a limit of about 8 MiB, three go on (3, 6, 9).
    while ((_shownParts < _parts.size()) && (handedOn < kPartBytes)) {
        handedOn += _parts.at(_shownParts).size();
        ++_shownParts;
    }
    emit shownPartsChanged();
}

// Errs towards drawing: apart from empty and distant boxes, a box is dropped only when a single
// plane has all its corners on the outer side, so one near a corner of the view can pass unseen.
// Distance is measured in the mesh's frame, the planes in the scene's.
bool CityMapGeometry::boxInView(const OsmBuildingMesh::Bounds &box, const QMatrix4x4 &toScene, const ViewVolume &volume, double maxDistance,
                                const QVector3D &cameraInMesh)
{
    if (box.empty) {
        return false;
    }
    // The nearest point of the box, in the mesh's metres.
    const QVector3D nearest(std::clamp(cameraInMesh.x(), box.minimum.x(), box.maximum.x()),
                            std::clamp(cameraInMesh.y(), box.minimum.y(), box.maximum.y()),
                            std::clamp(cameraInMesh.z(), box.minimum.z(), box.maximum.z()));
    // A camera high above the city (an overview) sees farther: the reach grows with its height,
    // so that an overview shows the whole city and no block goes missing at its edges.
    const double reach = std::max(maxDistance, kReachPerHeight * std::abs(double(cameraInMesh.z())));
    // With the camera inside the box the distance is 0. For maxDistance 2000 and a camera at z =
    // 1000 the reach is 3000; at z = 500 it stays 2000.
    if (double((nearest - cameraInMesh).length()) > reach) {
        return false;
    }
    if (!volume.perspective) {
        return true;
    }
    // Out of view when all eight corners lie beyond one of the six planes.
    bool allNear = true;
    bool allFar = true;
    bool allLeft = true;
    bool allRight = true;
    bool allBelow = true;
    bool allAbove = true;
    for (int corner = 0; corner < 8; ++corner) {
        const QVector3D local((corner & 1) ? box.maximum.x() : box.minimum.x(), (corner & 2) ? box.maximum.y() : box.minimum.y(),
                              (corner & 4) ? box.maximum.z() : box.minimum.z());
        const QVector3D offset = toScene.map(local) - volume.position;
        const float depth = QVector3D::dotProduct(offset, volume.forward);
        const float across = QVector3D::dotProduct(offset, volume.right);
        const float upward = QVector3D::dotProduct(offset, volume.up);
        allNear = allNear && (depth < volume.clipNear);
        allFar = allFar && (depth > volume.clipFar);
        // The side planes pass through the camera, so their limit grows with depth: with
        // tanHalfWidth 1, a corner 10 ahead is left of the view when across is below -10. Nothing
        // is divided by depth, so corners behind the camera need no case of their own.
        allLeft = allLeft && (across < -depth * volume.tanHalfWidth);
        allRight = allRight && (across > depth * volume.tanHalfWidth);
        allBelow = allBelow && (upward < -depth * volume.tanHalfHeight);
        allAbove = allAbove && (upward > depth * volume.tanHalfHeight);
    }
    return !(allNear || allFar || allLeft || allRight || allBelow || allAbove);
}

void CityMapGeometry::cullParts(QObject *mesh, QObject *camera, const QSizeF &viewportSize, double maxDistance)
{
    if (!mesh || !camera || _parts.isEmpty()) {
        return;
    }
    ViewVolume volume;
    volume.position = camera->property("scenePosition").value<QVector3D>();
    volume.forward = camera->property("forward").value<QVector3D>().normalized();
    volume.right = camera->property("right").value<QVector3D>().normalized();
    volume.up = camera->property("up").value<QVector3D>().normalized();
    // Without a fieldOfView property, or with a viewport of no height, perspective stays false and
    // the pieces are judged by distance alone.
    const QVariant fieldOfView = camera->property("fieldOfView");
    if (fieldOfView.isValid() && viewportSize.height() > 0) {
        // A perspective camera; its orientation enumeration: 0 vertical, 1 horizontal.
        const double aspect = viewportSize.width() / viewportSize.height();
        const double tanHalf = std::tan(qDegreesToRadians(fieldOfView.toDouble()) / 2.0);
        const bool vertical = camera->property("fieldOfViewOrientation").toInt() == 0;
        // The field of view fixes one half angle and the aspect ratio gives the other. For 90
        // degrees and 1600 x 800, tanHalf is 1 and aspect 2: vertical gives height 1 and width 2,
        // horizontal gives width 1 and height 0.5.
        volume.tanHalfHeight = float(vertical ? tanHalf : tanHalf / aspect);
        volume.tanHalfWidth = float(vertical ? tanHalf * aspect : tanHalf);
        volume.clipNear = camera->property("clipNear").toFloat();
        volume.clipFar = camera->property("clipFar").toFloat();
        volume.perspective = true;
    }
    QMatrix4x4 toScene;
    toScene.translate(mesh->property("scenePosition").value<QVector3D>());
    toScene.rotate(mesh->property("sceneRotation").value<QQuaternion>());
    toScene.scale(mesh->property("sceneScale").value<QVector3D>());
    const QVector3D cameraInMesh = toScene.inverted().map(volume.position);
    QList<bool> inView = _partsInView;
    // Only the pieces handed on so far are judged; the others keep their first verdict.
    const qsizetype judged = std::min({qsizetype(_shownParts), _partBounds.size(), inView.size()});
    for (qsizetype part = 0; part < judged; ++part) {
        inView[part] = boxInView(_partBounds.at(part), toScene, volume, maxDistance, cameraInMesh);
    }
    // Each signal makes the attached CityMapPartGeometry objects check themselves, so an unchanged
    // verdict is not announced.
    if (inView != _partsInView) {
        _partsInView = inView;
        emit partsInViewChanged();
    }
}

void CityMapGeometry::setModelName(const QString &name)
{
    if (name != _modelName) {
        _modelName = name;
        emit modelNameChanged();
    }
}

// The old provider's signals are cut and its build given up before the new one is taken. A
// provider that is not an OsmParser leaves _parser null; its mapChanged is still followed, and
// _updateViewer then clears the mesh.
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

// The old file's mesh goes at once, unlike on an update of a loaded map, where it stays until the
// new one is built.
void CityMapGeometry::_setOsmFilePath(const QVariant &value)
{
    _cancelMeshBuild();
    // A geometry that is empty already stays untouched: telling the renderer of it would have the
    // whole 3D scene drawn again for nothing.
    if (!_vertexData.isEmpty() || !_parts.isEmpty()) {
        _clearMesh();
        _vertexData.clear();
        update();
    }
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

// Runs for a new map as well as for a new storey height; the latter needs no new parse, only a new
// mesh from the parser's buildings.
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
    const OsmBuildingMesh::Pieces pieces = _meshBuild.result();
    const QList<QByteArray> &parts = pieces.parts;
    // Also withdraws the pieces of the previous mesh, so a change from many pieces to one leaves
    // none of them on show.
    _clearMesh();
    if (parts.size() > 1) {
        // Drawn in pieces; this geometry stays empty.
        _vertexData.clear();
        qCDebug(CityMapGeometryLog) << "Building mesh generated:" << parts.size() << "pieces of up to" << kPartBytes << "bytes";
        _setParts(parts, pieces.bounds);
        update();
        emit meshUpdated();
        return;
    }
    // One piece or none: value(0) yields an empty array when the build gave no pieces; the
    // geometry then stays empty, while meshUpdated is still sent.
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
        (void) connect(_source, &CityMapGeometry::partsInViewChanged, this, [this]() { _refresh(false); });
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

// Brings the vertices into line with the source: piece 5 stays empty while shownParts is 5 and can
// fill once it reaches 6. Unless the pieces were replaced, an unchanged answer ends the call,
// which spares a fresh upload on each signal.
void CityMapPartGeometry::_refresh(bool piecesReplaced)
{
    // A piece out of view holds no vertices: the renderer is given (and keeps) only what it draws.
    const bool show = _source && (_part >= 0) && (_part < _source->shownParts()) && _source->partsInView().value(_part, true);
    if ((show == _shown) && !piecesReplaced) {
        return;
    }
    _shown = show;
    // clear() removes the attributes too, so they are declared anew with each fill instead of
    // piling up.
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
