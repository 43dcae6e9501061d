// The machine model's parts for the API: read by name, and edited by name in one batch of
// the 3D view. Lengths stay in millimetres in either units mode.

#include "osAPIJSONWriter.h"
#include "osAPIRequests.h"
#include "osAPIVMManager.h"
#include "osExceptionUtils.h"
#include "osIGLScene.h"
#include "osRemoteLog.h"
#include "osVMManager.h"

#include <QJsonArray>

#include <algorithm>
#include <type_traits>
#include <vector>

namespace {

// The manager when a model is loaded; null otherwise.
TVMManager* AvailableManager() {
    TVMManager* vm = APIVMManager();
    return vm && vm->MachineAvailable() ? vm : nullptr;
}

QString FormatDouble(double Value) {
    return QString::number(Value, 'g', 15);
}

// Single-precision fields with the digits a float holds, so 1.1 reads "1.1".
QString FormatSingle(float Value) {
    return QString::number(double(Value), 'g', 7);
}

void WritePart(TAPIJSONWriter& w, const TMachinePartInfo& Part) {
    w.BeginObject();
    w.Key("name").String(Part.Name);
    w.Key("x").Number(FormatDouble(Part.X));
    w.Key("y").Number(FormatDouble(Part.Y));
    w.Key("z").Number(FormatDouble(Part.Z));
    w.Key("color").Int(Part.Color);
    w.Key("scale").Number(FormatSingle(Part.Scale));
    w.Key("visible").Bool(Part.Visible);
    w.Key("edges.angle").Number(FormatSingle(Part.EdgesAngle));
    w.Key("edges.visible").Bool(Part.EdgesVisible);
    w.EndObject();
}

// The eight values a client may change, all in one comparison.
bool SameGeometry(const TMachinePartInfo& A, const TMachinePartInfo& B) {
    return A.X == B.X && A.Y == B.Y && A.Z == B.Z && A.Color == B.Color && A.Scale == B.Scale &&
           A.Visible == B.Visible && A.EdgesAngle == B.EdgesAngle && A.EdgesVisible == B.EdgesVisible;
}

// The members of Element present with the right type, written into Part; others ignored.
// False (Part then half edited, to be dropped) when a value lies outside what the model
// editor takes: not a number compares false with every bound.
bool EditPart(const QJsonObject& Element, TMachinePartInfo& Part) {
    bool allowed = true;
    const auto number = [&](const char* Name, auto& Field, bool (*Allowed)(double)) {
        const QJsonValue v = Element.value(QLatin1String(Name));
        if (!v.isDouble())
            return;
        const double value = v.toDouble();
        if (!Allowed(value)) {
            allowed = false;
            return;
        }
        Field = std::remove_reference_t<decltype(Field)>(value);
    };
    const auto boolean = [&Element](const char* Name, bool& Field) {
        const QJsonValue v = Element.value(QLatin1String(Name));
        if (v.isBool())
            Field = v.toBool();
    };
    number("x", Part.X, MachinePartOffsetAllowed);
    number("y", Part.Y, MachinePartOffsetAllowed);
    number("z", Part.Z, MachinePartOffsetAllowed);
    int color = 0;
    if (APIIntegerValue(Element.value(QLatin1String("color")), color))
        Part.Color = color;
    number("scale", Part.Scale, MachinePartScaleAllowed);
    boolean("visible", Part.Visible);
    number("edges.angle", Part.EdgesAngle, MachinePartEdgesAngleAllowed);
    boolean("edges.visible", Part.EdgesVisible);
    return allowed;
}

} // namespace

QByteArray DoGetVMGeometryInfo(const TAPIArguments& Args) {
    try {
        TVMManager* vm = AvailableManager();
        const QJsonValue names = Args.Request.value(QLatin1String("name"));
        if (!vm || !names.isArray() || names.toArray().isEmpty())
            return APIReplyNull();
        TAPIJSONWriter w;
        w.BeginObject().Key("res").BeginArray();
        for (const QJsonValue& name : names.toArray()) {
            const PMachinePartInfo found = vm->MachinePartsList().Find(name.toString());
            if (found) {
                WritePart(w, *found);
            } else {
                TMachinePartInfo defaults;
                defaults.Init(false);
                WritePart(w, defaults);
            }
        }
        w.EndArray().EndObject();
        return w.Text();
    } catch (...) {
        qCWarning(lcRemote).noquote() << "API: DoGetVMGeometryInfo raised:" << CurrentExceptionText();
        return APIReplyNull();
    }
}

QByteArray DoSetVMGeometryInfo(const TAPIArguments& Args) {
    try {
        TVMManager* vm = AvailableManager();
        const QJsonValue data = Args.Request.value(QLatin1String("data"));
        if (!vm || !data.isArray() || data.toArray().isEmpty())
            return APIReplyBool(false);
        const QJsonArray elements = data.toArray();
        TMachinePartsList& parts = vm->MachinePartsList();
        // Every element is named and checked before any part changes, so a bad name or
        // value leaves the model as it was. The check edits copies, in order: an element
        // may edit a part an earlier one edited.
        std::vector<TMachinePartInfo> checked;
        for (const QJsonValue& element : elements) {
            const QJsonObject object = element.toObject();
            const QJsonValue name = object.value(QLatin1String("name"));
            if (!name.isString())
                continue;
            const PMachinePartInfo part = parts.Find(name.toString());
            if (!part)
                return APIReplyBool(false);
            auto copy = std::find_if(checked.begin(), checked.end(),
                                     [&](const TMachinePartInfo& c) { return c.PartUID == part->PartUID; });
            if (copy == checked.end()) {
                checked.emplace_back();
                checked.back().Assign(*part);
                copy = checked.end() - 1;
            }
            if (!EditPart(object, *copy)) {
                qCWarning(lcRemote).noquote()
                    << "API: vm.geometry.info refused: a value of" << name.toString() << "is out of bounds";
                return APIReplyBool(false);
            }
        }
        const TGLSceneUpdateGuard batch(vm);
        for (const QJsonValue& element : elements) {
            const QJsonObject object = element.toObject();
            const QJsonValue name = object.value(QLatin1String("name"));
            if (!name.isString())
                continue;
            // Looked up again: an earlier element may have edited the same part.
            const PMachinePartInfo part = parts.Find(name.toString());
            if (!part)
                return APIReplyBool(false);
            TMachinePartInfo edited;
            edited.Assign(*part);
            EditPart(object, edited);
            if (!SameGeometry(edited, *part))
                vm->PartModify(edited);
        }
        return APIReplyBool(true);
    } catch (...) {
        qCWarning(lcRemote).noquote() << "API: DoSetVMGeometryInfo raised:" << CurrentExceptionText();
        return APIReplyBool(false);
    }
}
