/*
 * The QML page reads stored fields through the inline getters, while setters, invokable methods
 * and private slots are where those fields change. Bindings see a change only when the matching
 * notify signal is emitted, so storing a field and announcing it belong together. A file
 * comparison is held as ParameterEditorDiff rows plus totals collected in a DiffState, and the
 * page can alter a row only through its load flag. Because sendDiff() takes no arguments, it
 * depends on state left by an earlier buildDiffFromFile().
 */
#pragma once

// The native model behind the parameter editor page: the vehicle's parameters arranged in
// categories and groups, a table for the selected group or for the result of a search or filter,
// the user's favourite parameters, saving to a text parameter file, refresh and the two reset
// operations, and the comparison of a parameter file against the vehicle before its values are
// sent.

#include "FactMetaData.h"
#include "FactPanelController.h"
#include "MOXLoggingCategory.h"
#include "ParameterTableModel.h"

#include <QtCore/QMap>
#include <QtCore/QSet>
#include <QtCore/QTimer>
#include <QtQml/qqmlregistration.h>

class ParameterManager;
// A forward declaration is enough for the pointers in this header. The code moc generates for the
// QmlObjectListModel properties needs the complete type, which Q_MOC_INCLUDE supplies without
// burdening everyone who includes this header.
class QmlObjectListModel;

MOX_DECLARE_LOGGING_CATEGORY(ParameterEditorControllerLog)

/// One difference between a parameter file and the vehicle.
class ParameterEditorDiff : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("")
    Q_PROPERTY(int componentId MEMBER componentId CONSTANT)
    Q_PROPERTY(QString name MEMBER name CONSTANT)
    Q_PROPERTY(QString fileValue MEMBER fileValue CONSTANT)
    Q_PROPERTY(QString vehicleValue MEMBER vehicleValue CONSTANT)
    Q_PROPERTY(bool noVehicleValue MEMBER noVehicleValue CONSTANT)
    Q_PROPERTY(bool cannotSend MEMBER cannotSend CONSTANT)
    Q_PROPERTY(bool invalidFileValue MEMBER invalidFileValue CONSTANT)
    Q_PROPERTY(QString units MEMBER units CONSTANT)
    Q_PROPERTY(bool load READ load WRITE setLoad NOTIFY loadChanged)

public:
    explicit ParameterEditorDiff(QObject *parent = nullptr) : QObject(parent) {}

    bool load() const { return _load; }
    // Emits only on a real change: calling setLoad(true) on a row whose flag is already true does
    // nothing. This keeps a two-way bound checkbox from looping and spares listeners a needless
    // recount.
    void setLoad(bool load)
    {
        if (load != _load) {
            _load = load;
            emit loadChanged(load);
        }
    }

    // The fields published as CONSTANT have no change signal, so they must be filled in before QML
    // first reads the row. A later assignment would compile but leave the old text on screen. The
    // -1 marks a row that has not been given a component yet.
    int componentId = -1;
    QString name;
    FactMetaData::ValueType_t valueType = FactMetaData::valueTypeFloat;
    QString fileValue;
    // Neither this value nor valueType is a property, so QML sees only the text in fileValue. The
    // variant starts out invalid and has to be assigned separately, since setting the text does
    // not update it.
    QVariant fileRawValue;
    QString vehicleValue;
    // The three flags are independent and nothing here makes them exclusive. This one is needed
    // because vehicleValue starts as an empty string, which alone cannot tell a missing vehicle
    // value from one not filled in.
    bool noVehicleValue = false;
    bool cannotSend = false;
    bool invalidFileValue = false;
    QString units;

signals:
    void loadChanged(bool load);

private:
    bool _load = false;
};

class ParameterEditorController : public FactPanelController
{
    Q_OBJECT
    QML_ELEMENT
    Q_MOC_INCLUDE("QmlObjectListModel.h")
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY searchTextChanged)
    Q_PROPERTY(QmlObjectListModel *categories READ categories CONSTANT)
    Q_PROPERTY(QObject *currentCategory READ currentCategory WRITE setCurrentCategory NOTIFY currentCategoryChanged)
    Q_PROPERTY(QObject *currentGroup READ currentGroup WRITE setCurrentGroup NOTIFY currentGroupChanged)
    Q_PROPERTY(QAbstractTableModel *parameters READ parameters WRITE setParameters NOTIFY parametersChanged)
    Q_PROPERTY(bool showModifiedOnly READ showModifiedOnly WRITE setShowModifiedOnly NOTIFY showModifiedOnlyChanged)
    Q_PROPERTY(bool showFavoritesOnly READ showFavoritesOnly WRITE setShowFavoritesOnly NOTIFY showFavoritesOnlyChanged)
    Q_PROPERTY(bool hideReadOnly READ hideReadOnly WRITE setHideReadOnly NOTIFY hideReadOnlyChanged)
    Q_PROPERTY(QStringList favoriteParameterNames READ favoriteParameterNames NOTIFY favoritesChanged)
    Q_PROPERTY(bool diffOtherVehicle READ diffOtherVehicle NOTIFY diffOtherVehicleChanged)
    Q_PROPERTY(bool diffMultipleComponents READ diffMultipleComponents NOTIFY diffMultipleComponentsChanged)
    Q_PROPERTY(QmlObjectListModel *diffList READ diffList CONSTANT)
    Q_PROPERTY(int diffParsedCount READ diffParsedCount NOTIFY diffParsedCountChanged)
    Q_PROPERTY(int diffUnchangedCount READ diffUnchangedCount NOTIFY diffUnchangedCountChanged)
    Q_PROPERTY(int diffReadOnlyCount READ diffReadOnlyCount NOTIFY diffReadOnlyCountChanged)
    Q_PROPERTY(int diffNoVehicleCount READ diffNoVehicleCount NOTIFY diffNoVehicleCountChanged)
    Q_PROPERTY(int diffSendableCount READ diffSendableCount NOTIFY diffSendableCountChanged)
    Q_PROPERTY(int diffSelectedCount READ diffSelectedCount NOTIFY diffSelectedCountChanged)
    Q_PROPERTY(QStringList diffMissingParams READ diffMissingParams NOTIFY diffMissingParamsChanged)
    Q_PROPERTY(QStringList diffInvalidParams READ diffInvalidParams NOTIFY diffInvalidParamsChanged)

public:
    static constexpr int searchDelayMs = 300;

    explicit ParameterEditorController(QObject *parent = nullptr);
    ~ParameterEditorController() override;

    QString searchText() const { return _searchText; }
    void setSearchText(const QString &text);
    // Declared CONSTANT, as is diffList, so QML may read the pointer once and keep it. Rebuild the
    // list by changing the model's contents; replacing the object would leave views attached to
    // the old one.
    QmlObjectListModel *categories() const { return _categories; }
    // Exposed as a plain QObject, so the compiler does not stop QML from passing some other object
    // type to the setter. It is null until something is selected.
    QObject *currentCategory() const { return _currentCategory; }
    void setCurrentCategory(QObject *category);
    QObject *currentGroup() const { return _currentGroup; }
    void setCurrentGroup(QObject *group);
    // The base class type lets one property serve different tables. A view has to follow
    // parametersChanged, because the whole model can be swapped and not just its rows.
    QAbstractTableModel *parameters() const { return _parameters; }
    void setParameters(QAbstractTableModel *parameters);
    bool showModifiedOnly() const { return _showModifiedOnly; }
    void setShowModifiedOnly(bool show);
    bool showFavoritesOnly() const { return _showFavoritesOnly; }
    void setShowFavoritesOnly(bool show);
    bool hideReadOnly() const { return _hideReadOnly; }
    void setHideReadOnly(bool hide);
    QStringList favoriteParameterNames() const;

    bool diffOtherVehicle() const { return _diffOtherVehicle; }
    bool diffMultipleComponents() const { return _diffMultipleComponents; }
    QmlObjectListModel *diffList() const { return _diffList; }
    int diffParsedCount() const { return _diffParsedCount; }
    int diffUnchangedCount() const { return _diffUnchangedCount; }
    int diffReadOnlyCount() const { return _diffReadOnlyCount; }
    int diffNoVehicleCount() const { return _diffNoVehicleCount; }
    int diffSendableCount() const { return _diffSendableCount; }
    // Returns a stored number and counts nothing on reading. After a row's load flag changes, the
    // old number stays visible until the field is updated and diffSelectedCountChanged is emitted.
    int diffSelectedCount() const { return _diffSelectedCount; }
    QStringList diffMissingParams() const { return _diffMissingParams; }
    QStringList diffInvalidParams() const { return _diffInvalidParams; }

    Q_INVOKABLE void saveToFile(const QString &filename);
    /// True when at least one line of the file was read as a parameter.
    Q_INVOKABLE bool buildDiffFromFile(const QString &filename);
    Q_INVOKABLE void clearDiff();
    Q_INVOKABLE void sendDiff();
    Q_INVOKABLE void refresh();
    Q_INVOKABLE void resetAllToDefaults();
    Q_INVOKABLE void resetAllToVehicleConfiguration();
    Q_INVOKABLE void toggleFavorite(const QString &paramName);
    // An exact, case-sensitive hash lookup. A QML binding that only calls this method is not
    // re-evaluated on favoritesChanged; it must also read favoriteParameterNames to depend on that
    // signal.
    Q_INVOKABLE bool isFavorite(const QString &paramName) const { return _favorites.contains(paramName); }
    Q_INVOKABLE void clearAllFavorites();

    /// The value text of a parameter file converted to the metadata's type; false with the
    /// reason when it does not fit.
    static bool convertFileValue(const FactMetaData &metaData, const QString &text, QVariant &typedValue, QString &errorString);

    // Points at a member of the controller, so the caller must not delete it or keep it after the
    // controller is gone.
    ParameterTableModel *searchResults() { return &_searchResults; }

signals:
    void searchTextChanged(const QString &searchText);
    void currentCategoryChanged();
    void currentGroupChanged();
    void parametersChanged();
    void showModifiedOnlyChanged();
    void showFavoritesOnlyChanged();
    void hideReadOnlyChanged();
    void favoritesChanged();
    void diffOtherVehicleChanged(bool diffOtherVehicle);
    void diffMultipleComponentsChanged(bool diffMultipleComponents);
    void diffParsedCountChanged(int count);
    void diffUnchangedCountChanged(int count);
    void diffReadOnlyCountChanged(int count);
    void diffNoVehicleCountChanged(int count);
    void diffSendableCountChanged(int count);
    void diffSelectedCountChanged(int count);
    void diffMissingParamsChanged(const QStringList &names);
    void diffInvalidParamsChanged(const QStringList &names);

private slots:
    void _currentCategoryChanged();
    void _currentGroupChanged();
    void _hideReadOnlyChanged();
    void _buildLists();
    void _buildListsForComponent(int compId);
    void _factAdded(int compId, Fact *fact);
    void _search();
    void _recountSelected();

private:
    // The result of one comparison gathered before it is published. Its members mirror the _diff
    // fields one for one, and a default-constructed state holds zeros, false and empty lists. A
    // new total therefore needs a member here, a _diff field, a getter and a signal.
    struct DiffState {
        bool otherVehicle = false;
        bool multipleComponents = false;
        int parsed = 0;
        int unchanged = 0;
        int readOnly = 0;
        int noVehicle = 0;
        int sendable = 0;
        int selected = 0;
        QStringList missing;
        QStringList invalid;
    };

    ParameterEditorCategory *_category(const QString &name, bool sorted);
    ParameterEditorGroup *_group(ParameterEditorCategory *category, const QString &name, int compId, bool sorted);
    void _selectFirstCategory();
    void _storeFavorites();
    void _applyDiffState(const DiffState &state);
    ParameterEditorDiff *_addDiff(int componentId, const QString &name, FactMetaData::ValueType_t valueType);

    ParameterManager *_parameterManager = nullptr;
    QString _searchText;
    QTimer _searchTimer;
    // Plain pointers do not become null when their object is destroyed. Reset this and
    // _currentGroup before deleting the category or group they refer to.
    QObject *_currentCategory = nullptr;
    QObject *_currentGroup = nullptr;
    bool _showModifiedOnly = false;
    bool _showFavoritesOnly = false;
    bool _hideReadOnly = false;
    bool _diffOtherVehicle = false;
    bool _diffMultipleComponents = false;
    int _diffParsedCount = 0;
    int _diffUnchangedCount = 0;
    int _diffReadOnlyCount = 0;
    int _diffNoVehicleCount = 0;
    int _diffSendableCount = 0;
    int _diffSelectedCount = 0;
    QStringList _diffMissingParams;
    QStringList _diffInvalidParams;
    // A set holds each name once but in no defined order, so any list taken from it needs sorting
    // if its order is to be stable.
    QSet<QString> _favorites;
    QmlObjectListModel *_categories = nullptr;
    QmlObjectListModel *_diffList = nullptr;
    ParameterTableModel _searchResults;
    // May refer to _searchResults or to a table that lives elsewhere, so it must not be treated as
    // owning.
    QAbstractTableModel *_parameters = nullptr;
    // Category names are unique keys here: inserting a second category under the same name would
    // replace the first entry. The map does not delete the objects it points to.
    QMap<QString, ParameterEditorCategory *> _categoryMap;
};
