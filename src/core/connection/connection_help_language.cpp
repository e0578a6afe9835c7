/*
 * Holds the connection help texts in every supported language and picks the language to show them
 * in. The tables are all indexed by the numeric value of the language enumeration, so their order
 * is the one rule that ties them together. Lookups by language index straight into them, while the
 * Windows and Linux texts are the Mac table with two fields replaced. Choosing a language runs in
 * two stages: locale settings become an ordered list of identifiers, then the first identifier
 * that maps to a help language wins, with English as the last resort.
 */
#include "core/connection/connection_help_language.hpp"

#include <algorithm>

namespace peakwell::connection_help_language {
namespace {

// One row of the language list. The views point at string literals, so what rawValue and
// nativeName hand out stays valid for the whole run.
struct LanguageEntry {
    ConnectionHelpLanguage language;
    // The exact spelling matters: fromRawValue compares it byte for byte, including the capital H
    // of "zh-Hans".
    std::string_view code;
    // The language's name written in that language itself, so that readers can find theirs
    // whatever language is currently shown.
    std::string_view nativeName;
};

// The array takes its length from allCases, so a surplus row does not compile. A forgotten last
// row would compile as a zeroed entry, which the check below catches.
constexpr std::array<LanguageEntry, allCases.size()> entries{{
    {ConnectionHelpLanguage::english, "en", "English"},
    {ConnectionHelpLanguage::chinese, "zh-Hans", "简体中文"},
    {ConnectionHelpLanguage::french, "fr", "Français"},
    {ConnectionHelpLanguage::german, "de", "Deutsch"},
    {ConnectionHelpLanguage::italian, "it", "Italiano"},
    {ConnectionHelpLanguage::japanese, "ja", "日本語"},
    {ConnectionHelpLanguage::korean, "ko", "한국어"},
    {ConnectionHelpLanguage::portuguese, "pt", "Português"},
    {ConnectionHelpLanguage::spanish, "es", "Español"},
}};

// Proves at compile time that row N describes the language whose numeric value is N, which is what
// lets entry index without searching.
constexpr bool entriesFollowDeclarationOrder() {
    for (std::size_t index = 0; index < entries.size(); ++index) {
        // Two conditions are needed: the row must match allCases at the same position, and that
        // position must equal the enumerator's value. With a tenth language in allCases but no row
        // for it, entries[9].language would be 0 and differ from a language of value 9, so the
        // build would stop.
        if (entries[index].language != allCases[index] || static_cast<std::size_t>(allCases[index]) != index) {
            return false;
        }
    }
    return true;
}
// This covers only the entries table. The text tables below carry no language tag, so their blocks
// have to be kept in the same order by hand.
static_assert(entriesFollowDeclarationOrder());

// Indexes without a bounds check, so the language must be one of the values in allCases.
const LanguageEntry& entry(ConnectionHelpLanguage language) { return entries[static_cast<std::size_t>(language)]; }

using CopyTable = std::array<ConnectionHelpCopy, allCases.size()>;

// The help texts as a Mac shows them, in the order of the language
// enumeration. The names of the mixer's menus and controls, and of this
// program's Connection Settings window, stay in English in every language.
const CopyTable& macCopies() {
    // Built on the first call and then kept, because the strings and vectors inside cannot be
    // compile-time constants here. Each block fills the fields of ConnectionHelpCopy by position:
    // title, steps, note, settings button, done button, language label, compatibility. Apart from
    // the steps these are all plain strings, so swapping two of them still compiles and shows the
    // wrong text in the wrong place.
    static const std::array<ConnectionHelpCopy, allCases.size()> table{{
        // english
        {
            "Connect to TotalMix FX",
            {
                "Open Options → Mixer Settings… (or Settings…) → OSC in TotalMix FX. Select a controller, check In Use, choose Global OSC, and check Send Level Data.",
                "On the same Mac, set Remote Controller Address → Host to 127.0.0.1. Set TotalMix FX’s incoming port to 7001 and outgoing port to 9001.",
                "In Details, enable Send status and Send changes. Leave Send faders in linear scale off. Click OK, then turn on Options → Enable OSC Control.",
            },
            "Peakwell uses matching defaults for the same Mac. Edit the address or ports in Connection Settings if your setup differs.",
            "Connection Settings…",
            "Done",
            "Language",
            "Live monitoring uses Global OSC and requires TotalMix FX 2.1 (shown as 2.10) or later. If Global OSC is missing from Compatibility (Mode), check your installed version.",
        },
        // chinese
        {
            "连接到 TotalMix FX",
            {
                "在 TotalMix FX 中打开 Options → Mixer Settings…（或 Settings…）→ OSC。选择控制器，勾选 In Use，选择 Global OSC，再勾选 Send Level Data。",
                "在同一台 Mac 上运行时，将 Remote Controller Address → Host 设为 127.0.0.1。将 TotalMix FX 的接收端口设为 7001，发送端口设为 9001。",
                "在 Details 中启用 Send status 和 Send changes，保持 Send faders in linear scale 关闭。点击 OK，再启用 Options → Enable OSC Control。",
            },
            "Peakwell 的默认值适用于同一台 Mac。若配置不同，可在 Connection Settings 中修改地址或端口。",
            "连接设置…",
            "完成",
            "语言",
            "实时监测使用 Global OSC，需要 TotalMix FX 2.1（显示为 2.10）或更高版本。如果 Compatibility (Mode) 中没有 Global OSC，请检查已安装的版本。",
        },
        // french
        {
            "Connexion à TotalMix FX",
            {
                "Dans TotalMix FX, ouvrez Options → Mixer Settings… (ou Settings…) → OSC. Sélectionnez un contrôleur, cochez In Use, choisissez Global OSC et cochez Send Level Data.",
                "Sur le même Mac, saisissez 127.0.0.1 dans Remote Controller Address → Host. Réglez le port entrant de TotalMix FX sur 7001 et le port sortant sur 9001.",
                "Dans Details, activez Send status et Send changes. Laissez Send faders in linear scale désactivé. Cliquez sur OK, puis activez Options → Enable OSC Control.",
            },
            "Peakwell utilise les réglages correspondants par défaut sur le même Mac. Modifiez l’adresse ou les ports dans Connection Settings si nécessaire.",
            "Réglages de connexion…",
            "Terminé",
            "Langue",
            "Le suivi en temps réel utilise Global OSC et nécessite TotalMix FX 2.1 (affiché comme 2.10) ou une version ultérieure. Si Global OSC ne figure pas dans Compatibility (Mode), vérifiez la version installée.",
        },
        // german
        {
            "Mit TotalMix FX verbinden",
            {
                "Öffnen Sie in TotalMix FX Options → Mixer Settings… (oder Settings…) → OSC. Wählen Sie einen Controller, aktivieren Sie In Use, wählen Sie Global OSC und aktivieren Sie Send Level Data.",
                "Auf demselben Mac tragen Sie unter Remote Controller Address → Host 127.0.0.1 ein. Setzen Sie in TotalMix FX den Eingangsport auf 7001 und den Ausgangsport auf 9001.",
                "Aktivieren Sie in Details Send status und Send changes. Lassen Sie Send faders in linear scale ausgeschaltet. Klicken Sie auf OK und aktivieren Sie Options → Enable OSC Control.",
            },
            "Peakwell verwendet passende Standardwerte für denselben Mac. Bei Bedarf ändern Sie Adresse oder Ports in Connection Settings.",
            "Verbindungseinstellungen…",
            "Fertig",
            "Sprache",
            "Die Pegelanzeige in Echtzeit verwendet Global OSC und benötigt TotalMix FX 2.1 (als 2.10 angezeigt) oder neuer. Wenn Global OSC unter Compatibility (Mode) fehlt, prüfen Sie die installierte Version.",
        },
        // italian
        {
            "Connessione a TotalMix FX",
            {
                "In TotalMix FX, apri Options → Mixer Settings… (o Settings…) → OSC. Seleziona un controller, attiva In Use, scegli Global OSC e attiva Send Level Data.",
                "Sullo stesso Mac, imposta Remote Controller Address → Host su 127.0.0.1. Imposta la porta in ingresso di TotalMix FX su 7001 e quella in uscita su 9001.",
                "In Details, attiva Send status e Send changes. Lascia disattivato Send faders in linear scale. Fai clic su OK, poi attiva Options → Enable OSC Control.",
            },
            "Peakwell usa già i valori predefiniti per lo stesso Mac. Se necessario, modifica l’indirizzo o le porte in Connection Settings.",
            "Impostazioni di connessione…",
            "Fine",
            "Lingua",
            "Il monitoraggio in tempo reale usa Global OSC e richiede TotalMix FX 2.1 (indicato come 2.10) o successivo. Se Global OSC non compare in Compatibility (Mode), verifica la versione installata.",
        },
        // japanese
        {
            "TotalMix FX に接続",
            {
                "TotalMix FX で Options → Mixer Settings…（または Settings…）→ OSC を開きます。コントローラーを選んで In Use をオンにし、Global OSC を選んで Send Level Data をオンにします。",
                "同じ Mac で使う場合は Remote Controller Address → Host を 127.0.0.1 にします。TotalMix FX の受信ポートを 7001、送信ポートを 9001 に設定します。",
                "Details で Send status と Send changes をオンにし、Send faders in linear scale はオフのままにします。OK をクリックし、Options → Enable OSC Control をオンにします。",
            },
            "Peakwell の初期値は同じ Mac での接続に対応しています。アドレスやポートが異なる場合は Connection Settings で変更します。",
            "接続設定…",
            "完了",
            "言語",
            "リアルタイムのモニタリングには Global OSC を使用するため、TotalMix FX 2.1（表示は 2.10）以降が必要です。Compatibility (Mode) に Global OSC がない場合は、インストール済みのバージョンを確認してください。",
        },
        // korean
        {
            "TotalMix FX 연결",
            {
                "TotalMix FX에서 Options → Mixer Settings…(또는 Settings…) → OSC를 엽니다. 컨트롤러를 선택해 In Use를 켜고, Global OSC를 선택한 뒤 Send Level Data를 켭니다.",
                "같은 Mac에서 사용할 때는 Remote Controller Address → Host에 127.0.0.1을 입력합니다. TotalMix FX의 수신 포트는 7001, 송신 포트는 9001로 설정합니다.",
                "Details에서 Send status와 Send changes를 켜고 Send faders in linear scale은 꺼 둡니다. OK를 누른 뒤 Options → Enable OSC Control을 켭니다.",
            },
            "Peakwell에 위 기본값이 들어 있습니다. 주소나 포트가 다르면 Connection Settings에서 바꾸세요.",
            "연결 설정…",
            "완료",
            "언어",
            "실시간 모니터링은 Global OSC를 사용하며 TotalMix FX 2.1(화면 표기 2.10) 이상이 필요합니다. Compatibility (Mode)에 Global OSC가 없으면 설치된 버전을 확인하세요.",
        },
        // portuguese
        {
            "Conectar ao TotalMix FX",
            {
                "No TotalMix FX, abra Options → Mixer Settings… (ou Settings…) → OSC. Selecione um controlador, marque In Use, escolha Global OSC e marque Send Level Data.",
                "No mesmo Mac, defina Remote Controller Address → Host como 127.0.0.1. No TotalMix FX, use 7001 para a porta de entrada e 9001 para a de saída.",
                "Em Details, ative Send status e Send changes. Deixe Send faders in linear scale desativado. Clique em OK e ative Options → Enable OSC Control.",
            },
            "Peakwell já usa os valores padrão para o mesmo Mac. Altere o endereço ou as portas em Connection Settings, se necessário.",
            "Configurações de conexão…",
            "Concluído",
            "Idioma",
            "O monitoramento em tempo real usa Global OSC e requer o TotalMix FX 2.1 (exibido como 2.10) ou posterior. Se Global OSC não aparecer em Compatibility (Mode), verifique a versão instalada.",
        },
        // spanish
        {
            "Conexión a TotalMix FX",
            {
                "En TotalMix FX, abre Options → Mixer Settings… (o Settings…) → OSC. Selecciona un controlador, marca In Use, elige Global OSC y marca Send Level Data.",
                "En el mismo Mac, pon 127.0.0.1 en Remote Controller Address → Host. En TotalMix FX, usa 7001 como puerto de entrada y 9001 como puerto de salida.",
                "En Details, activa Send status y Send changes. Deja Send faders in linear scale desactivado. Pulsa OK y activa Options → Enable OSC Control.",
            },
            "Peakwell ya trae los valores predeterminados para el mismo Mac. Si necesitas otra dirección o puertos, cámbialos en Connection Settings.",
            "Ajustes de conexión…",
            "Listo",
            "Idioma",
            "La monitorización en tiempo real usa Global OSC y requiere TotalMix FX 2.1 (que se muestra como 2.10) o una versión posterior. Si Global OSC no aparece en Compatibility (Mode), comprueba la versión instalada.",
        },
    }};
    // Returning a reference is fine because the table is static. withPlatformTexts copies from it
    // and must leave the original as it is.
    return table;
}

// The texts that differ where the program runs on another system than
// macOS: the second step and the note. Every other text is the Mac's.
struct PlatformTexts {
    // Replaces steps[1], the step about the host address and the ports. Plain pointers to literals
    // keep the platform tables constexpr; they become std::string only when withPlatformTexts
    // assigns them.
    const char* secondStep;
    // Replaces the closing remark. It names the computer or the defaults, which is why it differs
    // between platforms.
    const char* note;
};
using PlatformTextTable = std::array<PlatformTexts, allCases.size()>;

// Windows: TotalMix FX may run on the same PC, so the texts lead with that
// setup, call the computer what Windows calls it in each language ("this
// PC"), and then say how to reach a mixer on another computer. The two
// computers of that setup are named by what runs on them, so that neither
// reads as the other.
constexpr PlatformTextTable windowsTexts{{
    // english
    {
        "On the same PC, set Remote Controller Address → Host to 127.0.0.1. Set TotalMix FX’s incoming port to 7001 and outgoing port to 9001. When TotalMix FX runs on another computer, set Remote Controller Address → Host to the local network address of the computer running Peakwell instead, and enter the address of the computer running TotalMix FX as TotalMix host in Connection Settings.",
        "Peakwell uses matching defaults for the same PC. Edit the address or ports in Connection Settings if your setup differs.",
    },
    // chinese ("此电脑")
    {
        "在同一台电脑上运行时，将 Remote Controller Address → Host 设为 127.0.0.1。将 TotalMix FX 的接收端口设为 7001，发送端口设为 9001。如果 TotalMix FX 运行在另一台电脑上，请改为将 Remote Controller Address → Host 设为运行 Peakwell 的电脑在局域网中的地址，并在 Connection Settings 的 TotalMix host 中填写运行 TotalMix FX 的电脑的地址。",
        "Peakwell 的默认值适用于同一台电脑。若配置不同，可在 Connection Settings 中修改地址或端口。",
    },
    // french ("Ce PC")
    {
        "Sur le même PC, saisissez 127.0.0.1 dans Remote Controller Address → Host. Réglez le port entrant de TotalMix FX sur 7001 et le port sortant sur 9001. Si TotalMix FX tourne sur un autre ordinateur, saisissez plutôt dans Remote Controller Address → Host l’adresse sur le réseau local de l’ordinateur qui exécute Peakwell, et indiquez l’adresse de l’ordinateur qui exécute TotalMix FX comme TotalMix host dans Connection Settings.",
        "Peakwell utilise les réglages correspondants par défaut sur le même PC. Modifiez l’adresse ou les ports dans Connection Settings si nécessaire.",
    },
    // german ("Dieser PC")
    {
        "Auf demselben PC tragen Sie unter Remote Controller Address → Host 127.0.0.1 ein. Setzen Sie in TotalMix FX den Eingangsport auf 7001 und den Ausgangsport auf 9001. Läuft TotalMix FX auf einem anderen Computer, tragen Sie unter Remote Controller Address → Host stattdessen die lokale Netzwerkadresse des Computers ein, auf dem Peakwell läuft, und geben in Connection Settings die Adresse des Computers, auf dem TotalMix FX läuft, als TotalMix host an.",
        "Peakwell verwendet passende Standardwerte für denselben PC. Bei Bedarf ändern Sie Adresse oder Ports in Connection Settings.",
    },
    // italian ("Questo PC")
    {
        "Sullo stesso PC, imposta Remote Controller Address → Host su 127.0.0.1. Imposta la porta in ingresso di TotalMix FX su 7001 e quella in uscita su 9001. Se TotalMix FX è in esecuzione su un altro computer, imposta invece Remote Controller Address → Host sull’indirizzo nella rete locale del computer su cui è in esecuzione Peakwell e inserisci l’indirizzo del computer su cui è in esecuzione TotalMix FX come TotalMix host in Connection Settings.",
        "Peakwell usa già i valori predefiniti per lo stesso PC. Se necessario, modifica l’indirizzo o le porte in Connection Settings.",
    },
    // japanese ("PC")
    {
        "同じ PC で使う場合は Remote Controller Address → Host を 127.0.0.1 にします。TotalMix FX の受信ポートを 7001、送信ポートを 9001 に設定します。TotalMix FX が別のコンピューターで動いている場合は、代わりに Remote Controller Address → Host に Peakwell を実行しているコンピューターのローカルネットワーク上のアドレスを入力し、Connection Settings の TotalMix host には TotalMix FX を実行しているコンピューターのアドレスを入力します。",
        "Peakwell の初期値は同じ PC での接続に対応しています。アドレスやポートが異なる場合は Connection Settings で変更します。",
    },
    // korean ("내 PC")
    {
        "같은 PC에서 사용할 때는 Remote Controller Address → Host에 127.0.0.1을 입력합니다. TotalMix FX의 수신 포트는 7001, 송신 포트는 9001로 설정합니다. TotalMix FX가 다른 컴퓨터에서 실행 중이면 대신 Remote Controller Address → Host에 Peakwell을 실행하는 컴퓨터의 로컬 네트워크 주소를 입력하고, Connection Settings의 TotalMix host에는 TotalMix FX를 실행하는 컴퓨터의 주소를 입력합니다.",
        // The Korean note never names the computer.
        "Peakwell에 위 기본값이 들어 있습니다. 주소나 포트가 다르면 Connection Settings에서 바꾸세요.",
    },
    // portuguese (Brazil's "Este Computador")
    {
        "No mesmo computador, defina Remote Controller Address → Host como 127.0.0.1. No TotalMix FX, use 7001 para a porta de entrada e 9001 para a de saída. Se o TotalMix FX estiver em outro computador, defina Remote Controller Address → Host como o endereço na rede local do computador que executa o Peakwell e informe o endereço do computador que executa o TotalMix FX em TotalMix host, em Connection Settings.",
        "Peakwell já usa os valores padrão para o mesmo computador. Altere o endereço ou as portas em Connection Settings, se necessário.",
    },
    // spanish ("Este equipo"; the word reads the same in Spain and Latin America)
    {
        "En el mismo equipo, pon 127.0.0.1 en Remote Controller Address → Host. En TotalMix FX, usa 7001 como puerto de entrada y 9001 como puerto de salida. Si TotalMix FX se ejecuta en otro equipo, en su lugar pon en Remote Controller Address → Host la dirección en la red local del equipo que ejecuta Peakwell e introduce la dirección del equipo que ejecuta TotalMix FX como TotalMix host en Connection Settings.",
        "Peakwell ya trae los valores predeterminados para el mismo equipo. Si necesitas otra dirección o puertos, cámbialos en Connection Settings.",
    },
}};

// Linux: TotalMix FX never runs on the same computer, so the second step is
// the network setup alone, naming each computer by what runs on it, and the
// note says that only the address needs entering.
constexpr PlatformTextTable linuxTexts{{
    // english
    {
        "Set Remote Controller Address → Host to the local network address of the computer running Peakwell. Set TotalMix FX’s incoming port to 7001 and outgoing port to 9001. In Connection Settings, enter the address of the computer running TotalMix FX as TotalMix host.",
        "Peakwell’s default ports match these values. Enter the address in Connection Settings, and the ports too if your setup differs.",
    },
    // chinese
    {
        "将 Remote Controller Address → Host 设为运行 Peakwell 的电脑在局域网中的地址。将 TotalMix FX 的接收端口设为 7001，发送端口设为 9001。在 Connection Settings 的 TotalMix host 中填写运行 TotalMix FX 的电脑的地址。",
        "Peakwell 的默认端口与上述设置一致。请在 Connection Settings 中填写地址；若端口不同，也可在那里修改。",
    },
    // french
    {
        "Dans Remote Controller Address → Host, saisissez l’adresse sur le réseau local de l’ordinateur qui exécute Peakwell. Réglez le port entrant de TotalMix FX sur 7001 et le port sortant sur 9001. Dans Connection Settings, indiquez l’adresse de l’ordinateur qui exécute TotalMix FX comme TotalMix host.",
        "Les ports par défaut de Peakwell correspondent à ces valeurs. Saisissez l’adresse dans Connection Settings, ainsi que les ports si votre configuration diffère.",
    },
    // german
    {
        "Tragen Sie unter Remote Controller Address → Host die lokale Netzwerkadresse des Computers ein, auf dem Peakwell läuft. Setzen Sie in TotalMix FX den Eingangsport auf 7001 und den Ausgangsport auf 9001. Geben Sie in Connection Settings die Adresse des Computers, auf dem TotalMix FX läuft, als TotalMix host an.",
        "Die Standardports von Peakwell passen zu diesen Werten. Die Adresse tragen Sie in Connection Settings ein, bei abweichender Einrichtung auch die Ports.",
    },
    // italian
    {
        "Imposta Remote Controller Address → Host sull’indirizzo nella rete locale del computer su cui è in esecuzione Peakwell. Imposta la porta in ingresso di TotalMix FX su 7001 e quella in uscita su 9001. In Connection Settings, inserisci l’indirizzo del computer su cui è in esecuzione TotalMix FX come TotalMix host.",
        "Le porte predefinite di Peakwell corrispondono a questi valori. Inserisci l’indirizzo in Connection Settings e, se la tua configurazione è diversa, anche le porte.",
    },
    // japanese
    {
        "Remote Controller Address → Host に、Peakwell を実行しているコンピューターのローカルネットワーク上のアドレスを入力します。TotalMix FX の受信ポートを 7001、送信ポートを 9001 に設定します。Connection Settings の TotalMix host には、TotalMix FX を実行しているコンピューターのアドレスを入力します。",
        "Peakwell のポートの初期値はこの設定に対応しています。アドレスは Connection Settings で入力します。ポートが異なる場合もそこで変更します。",
    },
    // korean
    {
        "Remote Controller Address → Host에 Peakwell을 실행하는 컴퓨터의 로컬 네트워크 주소를 입력합니다. TotalMix FX의 수신 포트는 7001, 송신 포트는 9001로 설정합니다. Connection Settings의 TotalMix host에는 TotalMix FX를 실행하는 컴퓨터의 주소를 입력합니다.",
        "Peakwell의 기본 포트는 위 값과 같습니다. 주소는 Connection Settings에서 입력하고, 포트가 다르면 그곳에서 바꾸세요.",
    },
    // portuguese
    {
        "Defina Remote Controller Address → Host como o endereço na rede local do computador que executa o Peakwell. No TotalMix FX, use 7001 para a porta de entrada e 9001 para a de saída. Em Connection Settings, informe em TotalMix host o endereço do computador que executa o TotalMix FX.",
        "As portas padrão do Peakwell correspondem a esses valores. Informe o endereço em Connection Settings e, se sua configuração for diferente, também as portas.",
    },
    // spanish
    {
        "Pon en Remote Controller Address → Host la dirección en la red local del equipo que ejecuta Peakwell. En TotalMix FX, usa 7001 como puerto de entrada y 9001 como puerto de salida. En Connection Settings, introduce como TotalMix host la dirección del equipo que ejecuta TotalMix FX.",
        "Los puertos predeterminados de Peakwell coinciden con estos valores. Introduce la dirección en Connection Settings, y también los puertos si tu configuración es distinta.",
    },
}};

// The Mac's texts with a platform's second step and note.
CopyTable withPlatformTexts(const PlatformTextTable& texts) {
    // Starts from a full copy, so a change to any other Mac text reaches Windows and Linux without
    // further edits.
    CopyTable result = macCopies();
    // The two tables have the same length, that of allCases, and are matched by position alone:
    // row 3 of the platform texts lands on the German copy because German is row 3 in both.
    for (std::size_t index = 0; index < result.size(); ++index) {
        // Index 1 is the second of the three steps. Every block in the Mac table has to keep at
        // least two steps for this to be in range, and the address step has to stay in second
        // place.
        result[index].steps[1] = texts[index].secondStep;
        result[index].note = texts[index].note;
    }
    return result;
}

// Selects the complete table for a platform. The result refers to static storage, so callers of
// copy can keep the reference instead of copying the texts.
const CopyTable& copies(HostPlatform platform) {
    // Both derived tables are built on the first call, whichever platform is asked for, and reused
    // afterwards. The language guarantees that this happens once even when several threads make
    // that first call together.
    static const CopyTable onWindows = withPlatformTexts(windowsTexts);
    static const CopyTable onLinux = withPlatformTexts(linuxTexts);
    // There is no default label, so a compiler that warns about unhandled enumerators can point
    // here when a platform is added.
    switch (platform) {
        case HostPlatform::macOS: return macCopies();
        case HostPlatform::windows: return onWindows;
        case HostPlatform::gnuLinux: return onLinux;
    }
    // Reached only when the value matches none of the cases. Without this return the function
    // would run off its end, which is undefined behaviour.
    return macCopies();
}

}  // namespace

// The code is the inverse of fromRawValue: since the codes in the table are all different, passing
// this result back yields the same language.
std::string_view rawValue(ConnectionHelpLanguage language) { return entry(language).code; }

// Accepts only the exact codes of the table, so "de" is found while "DE", "de-CH" and the empty
// string give nothing. Loose identifiers have to go through preferred, which normalises them
// first.
std::optional<ConnectionHelpLanguage> fromRawValue(std::string_view code) {
    // A linear search is enough for a table this short, and it puts no demand on the order of the
    // codes.
    for (const auto& candidate : entries) {
        if (candidate.code == code) return candidate.language;
    }
    return std::nullopt;
}

// Takes the same unchecked path through entry as rawValue, so the same condition on the language
// applies.
std::string_view nativeName(ConnectionHelpLanguage language) { return entry(language).nativeName; }

// Two lookups in a row: the platform chooses the table, the language's numeric value chooses the
// row. The second is unchecked and relies on the text tables following the enumeration order.
const ConnectionHelpCopy& copy(ConnectionHelpLanguage language, HostPlatform platform) {
    return copies(platform)[static_cast<std::size_t>(language)];
}

namespace {

// ASCII lower case, the same under every C locale.
std::string lowercased(std::string_view text) {
    // Works on its own copy, since a string_view gives no write access to the caller's text.
    std::string result(text);
    for (auto& c : result) {
        // The range test leaves digits, separators and the bytes of non-ASCII characters as they
        // are. For 'T' the sum is 84 - 65 + 97 = 116, which is 't'; the arithmetic is done in int,
        // hence the cast back.
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return result;
}

// The non-empty parts of an identifier between "-" and "_".
std::vector<std::string> identifierParts(const std::string& identifier) {
    // Splits "zh-hans-cn" into "zh", "hans" and "cn". Underscores count as separators too, so
    // "zh_tw" and "zh-tw" come out the same.
    std::vector<std::string> parts;
    std::string part;
    for (const char c : identifier) {
        if (c == '-' || c == '_') {
            // Leading, trailing and doubled separators leave an empty part, which is dropped. That
            // way "-de" still has "de" as its first part.
            if (!part.empty()) parts.push_back(std::move(part));
            // After the move the string holds an unspecified value, so it has to be cleared before
            // the next part is collected in it.
            part.clear();
        } else {
            part.push_back(c);
        }
    }
    // The last part has no separator after it and would be lost without this step.
    if (!part.empty()) parts.push_back(std::move(part));
    return parts;
}

// The help language one preferred language stands for, if it has one.
std::optional<ConnectionHelpLanguage> helpLanguageFor(std::string_view identifier) {
    // Lower case comes first so that the comparisons below need only one spelling: "ZH-Hant" and
    // "zh-hant" both become "zh" and "hant".
    const auto parts = identifierParts(lowercased(identifier));
    // An empty identifier, or one made of separators only, has no first part; calling front on the
    // empty vector below would be undefined.
    if (parts.empty()) return std::nullopt;
    // Chinese needs its own branch because its table code is "zh-Hans". The bare first part "zh"
    // matches no code, so the general lookup at the end would never find it.
    if (parts.front() == "zh") {
        // Traditional Chinese has no help text of its own.
        const bool traditional = std::any_of(parts.begin(), parts.end(), [](const std::string& part) {
            // Either the script or a region is enough to tell: "zh-Hant" matches by "hant",
            // "zh-TW" by "tw". The parts are already in lower case.
            return part == "hant" || part == "tw" || part == "hk" || part == "mo";
        });
        // Giving nothing, rather than the simplified text, lets preferred go on to the user's next
        // language.
        if (traditional) return std::nullopt;
        // Plain "zh" and identifiers such as "zh-CN" or "zh-SG" end up here and get the simplified
        // text.
        return fromRawValue("zh-Hans");
    }
    // Only the language part counts, so "de-CH" and "de-AT" both give German, and "pt-PT" gets the
    // one Portuguese text. A language without a row, such as "sr", gives nothing.
    return fromRawValue(parts.front());
}

// A POSIX locale name ("de_CH.UTF-8", "sr_RS@latin") as a language
// identifier ("de-CH", "sr-RS"); nothing for the C and POSIX locales.
std::optional<std::string> identifierForLocale(std::string_view locale) {
    // Whichever of the two marks comes first ends the name, so the character set and the modifier
    // are both cut off: "de_DE.UTF-8@euro" leaves "de_DE".
    const auto end = locale.find_first_of(".@");
    if (end != std::string_view::npos) locale = locale.substr(0, end);
    // Tested after the cut so that "C.UTF-8" counts as C as well, and a value such as ".UTF-8"
    // counts as empty.
    if (locale.empty() || locale == "C" || locale == "POSIX") return std::nullopt;
    std::string identifier(locale);
    // A uniform separator lets the caller recognise duplicates, as in "de_CH" and "de-CH".
    std::replace(identifier.begin(), identifier.end(), '_', '-');
    return identifier;
}

}  // namespace

// The order of the list is the user's order of preference. With "sr-RS", "zh-TW" and "fr-CA" the
// first two have no help text and are passed over, so the result is French.
ConnectionHelpLanguage preferred(const std::vector<std::string>& preferredLanguages) {
    for (const auto& identifier : preferredLanguages) {
        if (const auto language = helpLanguageFor(identifier)) return *language;
    }
    // Also the result for an empty list, as when every locale variable is unset or names the C
    // locale.
    return ConnectionHelpLanguage::english;
}

// Turns the locale variables into a list that preferred can read. The colon-separated language
// list comes first, then the three single locales. Each one that is set contributes, rather than
// only the strongest, so a later one can still supply a help language when the earlier ones have
// none.
std::vector<std::string> preferredLanguagesFromEnvironment(std::optional<std::string_view> language,
                                                           std::optional<std::string_view> lcAll,
                                                           std::optional<std::string_view> lcMessages,
                                                           std::optional<std::string_view> lang) {
    std::vector<std::string> result;
    const auto add = [&result](std::string_view locale) {
        auto identifier = identifierForLocale(locale);
        // Keeps the first occurrence, so a repeated locale holds its highest rank. The comparison
        // is exact: "de" and "de-CH" both stay in the list.
        if (identifier && std::find(result.begin(), result.end(), *identifier) == result.end()) {
            result.push_back(std::move(*identifier));
        }
    };
    if (language) {
        std::string_view rest = *language;
        while (true) {
            const auto colon = rest.find(':');
            // When no colon is left, colon is npos and substr takes the whole rest, so the last
            // name is added before the loop ends. For "de_CH::fr" the three rounds add "de-CH",
            // skip the empty name and add "fr".
            add(rest.substr(0, colon));
            if (colon == std::string_view::npos) break;
            // Skips the colon as well. After a trailing colon the rest is empty, and the next
            // round adds nothing and stops.
            rest.remove_prefix(colon + 1);
        }
    }
    // The order sets the rank: lcAll before lcMessages before lang. A variable that is set but
    // empty passes the test below and is then dropped by identifierForLocale.
    for (const auto& value : {lcAll, lcMessages, lang}) {
        if (value) add(*value);
    }
    return result;
}

}  // namespace peakwell::connection_help_language
