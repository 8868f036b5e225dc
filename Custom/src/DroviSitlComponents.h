#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QUrl>

/// One file a simulated aircraft needs: where it comes from, its exact size and digest.
struct DroviSitlComponent
{
    QString name;
    QUrl url;
    qint64 bytes = 0;
    QByteArray sha256;
    /// A file on this machine the component is copied from instead of downloaded (a local
    /// manifest's component); empty for a download.
    QString source;
};

/// The simulator components of one model as the manifest compiled into the program names them,
/// and the per-user cache that keeps them once downloaded and checked.
namespace DroviSitlComponents {

enum class ManifestStatus { Ok, Missing, Invalid, WrongCount };

constexpr qint64 kMaximumComponentBytes = 32 * 1024 * 1024;
constexpr int kComponentsPerModel = 7;

/// Reads the manifest for `model` (0 quadrotor, 1 VTOL quadplane): the selected components in
/// manifest order and the total of their sizes.
ManifestStatus readManifest(int model, QList<DroviSitlComponent> &components, qint64 &totalBytes);
/// The same from a manifest's bytes (no file).
ManifestStatus parseManifest(const QByteArray &content, int model, QList<DroviSitlComponent> &components, qint64 &totalBytes);

/// The file name of a local manifest inside a folder of components.
constexpr const char *kLocalManifestName = "SitlAssets.json";

/// The manifest file of a local choice: `path` itself when it is a file, else the manifest
/// inside the folder `path`.
QString localManifestFile(const QString &path);
/// Reads a local manifest (the operator's own simulator build): the same entries and rules as the
/// compiled-in manifest, except that each component is the file of its "file" (or "name") entry
/// in the manifest's folder instead of a download address.
ManifestStatus readLocalManifest(const QString &path, int model, QList<DroviSitlComponent> &components, qint64 &totalBytes);

/// The per-user cache folder of the components and sessions.
QString cacheRoot();
/// True when the file opens, has the component's size and its SHA-256 digest.
bool componentValid(const QString &path, const DroviSitlComponent &component);

/// The simulator executable and the default parameter file of a model, in the cache.
QString simulatorPath(int model);
QString parameterFilePath(int model);

/// Tests read their own manifest instead of the compiled-in one (empty: the compiled-in one).
void setManifestPathForTesting(const QString &path);

} // namespace DroviSitlComponents
