#include "osScan3DBoard.h"

#include "osBoardSymbols.h"
#include "osICNCManager.h"
#include "osTargetKavro.h"
#include "osTargetKavroAccess.h"

namespace {

constexpr int kAxisX = 0;
constexpr int kAxisY = 1;

QString Symbol(std::string_view Name) {
    return QString::fromLatin1(Name.data(), qsizetype(Name.size()));
}

const QString& ScanBlockSymbol() {
    static const QString Name = QString::fromLatin1(BoardSymbols::Intfmon::Scan3DDataRange);
    return Name;
}

class TManagerScan3DBoard final : public IScan3DBoard {
public:
    explicit TManagerScan3DBoard(ICNCManager* Manager) : FManager(Manager) {}

    bool BlockAValid() const override {
        const TKavroDataMonitor* m = Monitor();
        return m && IsValidSymbolValueState(m->ValueStateBlockA());
    }
    TStateMachine StateMachine() const override {
        const TKavroDataMonitor* m = Monitor();
        return m ? m->StateMachine() : smDisconnected;
    }
    int32_t HomingDone() const override {
        return Read([](const TKavroDataMonitor& m) { return m.HomingDone(); });
    }
    int32_t FeatureInfo1() const override {
        return Read([](const TKavroDataMonitor& m) { return m.FeatureInfo1(); });
    }
    int32_t ActiveToolType() const override {
        return Read([](const TKavroDataMonitor& m) { return m.ActiveToolType(); });
    }
    int32_t ToolOffset(int Axis) const override {
        return Read([Axis](const TKavroDataMonitor& m) {
            return Axis == kAxisX ? m.ToolOffsetX() : Axis == kAxisY ? m.ToolOffsetY() : m.ToolOffsetZ();
        });
    }
    int32_t JointPosition(int Axis) const override {
        return Read([Axis](const TKavroDataMonitor& m) { return m.JointPosition(Axis); });
    }
    int32_t AxisOffset(int Axis) const override {
        return Read([Axis](const TKavroDataMonitor& m) { return m.Offset(Axis); });
    }
    int32_t LaserHMeasure() const override {
        return Read([](const TKavroDataMonitor& m) { return m.Scan3DLaserHMeasure(); });
    }

    void SubscribeScanBlock() override {
        if (TTargetKavroAccess* a = Access())
            a->AddSymbol(ScanBlockSymbol());
    }
    void UnsubscribeScanBlock() override {
        if (TTargetKavroAccess* a = Access())
            a->RemoveSymbol(ScanBlockSymbol());
    }
    TSymbolValueState ReadScanBlock(JZW_LONG_DynArray& Values) override {
        TTargetKavroAccess* a = Access();
        return a ? a->GetSymbolValues(ScanBlockSymbol(), Values) : svstSymbolNotAddedInList;
    }

    int WriteValues(const std::vector<TScan3DBoardValue>& Values) override {
        TTargetKavroAccess* a = Access();
        if (!a)
            return -1;
        const TBoardLockGuard target(*a);
        int result = 0;
        for (const TScan3DBoardValue& v : Values) {
            const TSymbolArgs args{Symbol(v.Symbol)};
            switch (v.Type) {
            case s3vt_Long:
                result = target->SetValue(jsyt_Simple, int32_t(v.Value), args);
                break;
            case s3vt_Byte:
                result = target->SetValue(jsyt_Simple, int8_t(v.Value), args);
                break;
            case s3vt_Flag:
                result = target->SetValue(jsyt_Simple, v.Value != 0, args);
                break;
            }
            if (result != 0)
                break;
        }
        return result;
    }

private:
    TKavroDataMonitor* Monitor() const { return FManager ? FManager->KavroDataMonitor() : nullptr; }
    TTargetKavroAccess* Access() const { return FManager ? FManager->TargetKavroAccess() : nullptr; }
    template <class F> int32_t Read(F&& Field) const {
        const TKavroDataMonitor* m = Monitor();
        return m ? int32_t(Field(*m)) : 0;
    }

    ICNCManager* FManager;
};

} // namespace

std::unique_ptr<IScan3DBoard> CreateScan3DBoard(ICNCManager* CNCManager) {
    return std::make_unique<TManagerScan3DBoard>(CNCManager);
}
