#include "dxf/codepage_guess.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <unordered_set>

#include "common/charset_converter.h"

namespace kovela::dxf {

namespace {

// Characters frequent in drawings and in ordinary text, in simplified,
// traditional and Japanese forms: a wrong double-byte page turns real text
// into rare characters, so these break ties between pages whose zones agree.
constexpr const char* kFrequentHan =
    "的一是不了在人有我他这个们中来上大为和国地到以说时要就出会可也对生能而子那得于着下自之年过发后作里用道行所然"
    "家种事成方多经么去法学如都同现当没动面起看定天分还进好小部其些主样理心本前开但因只从想实日者意无力与长把机十"
    "民第公此已工使情明性知全三又关点正业外将两高间由问很最重并物手应向头文体相见被利二等产或新己制身果加西月合回"
    "特代内信表化给世位次度门任常先海通原东声提立及比员解水名真论处走义各入几口认条平系气题活更别四总何电数安少报"
    "结反受目量再感建务做接必场件计管期市直资命山金指许统区保至形便空决治展马科司五基书非则白界达光放强即像难且"
    "权思完设式色路记南品告类求据程北边张该交规万取格术领共确传观清今切识带导运步改收根干造言联持组每济车极林服"
    "快办议元近转准布始具字击流备连调深商算质团集百需价华城石级整离况请技际约示复线官火断精满支视消越器容照须九"
    "增研写称企八功包片委查轻易早除找装广显标图念六引首局专费号尽另周较注语仅考落青随选列红响推势参构房半节土投"
    "某案黑维划致律足态护七兴派验责营星够章音跟底站严例防族供效续施留型料终答紧黄绝察段依批群项故按河米围江织双"
    "境纪采举低值仍钱破网助倒育属坐限船职速刻否刚状率甚独般普弹校创假久错承印晚试股拿预益若微继送急素药适波夜省"
    "初源待述陆习置居财环排纳获模充负停木层冷冲射略范室激简判担州静退既余检差灵协角占配修降阶审坚善压银买执副"
    "航优香铁控左右份艺背阵块顿守托央户款靠评版座释顾登货互付换危核暗介讨良序升监临露永味架域沙括杂误减编测败"
    "散温渐封缺尚毫移画班固席松均销钟藏票损旧端探录附吸板顺输补督油材笔择厂博授载堂旁借园避牙束跳顶练篇遍础"
    "洞卷宁纸训丝翻塔握骨访弱典盘扩盖弄稳刺齐曲刀床虚析透购替塞休途套毕轮库延震甲申缓售灯针络抵植纯页筑折尊"
    "染盛圆措残培宽摆伸末硬订彩抽沿汇币丰献距裁偏符触课召厅巧侧冒融享挂奖厚纵障涉彻刊役描镜签仿倾牌陷闭缘播"
    "季仪孔宜桥淡翼繁伴缩聚径挑袋灰映裂隔启尖累暂估横零穷码署御旋冬矿倍盾杯租骑乏诊耐梁综井壮薄扫敏允幅剩颗"
    "液番箱贴漫酸键峰尺贯侦滑券宪绕枝插粉拔兼届册储频磨递撞拟滚颜剂疯坡截燃焦锁呈戒朵仔柔腐幼牧浓稿竹垂脉柏"
    "饰钢沟寄扶铺寿汤扣迁凝厌械邻弯椅陪割梯锋筹牵阁屈臂柱抛牢迈吨衰瓶池冠粒浅纠钻晶喷耗凌敲涂粹扁煤恒慎搬纽"
    "纹玻磁铜齿跨斜档稀削岗吞宏肚履涨扭拨绘契拼覆刷雕串唤缝添氧羽斤轨枚盐览帅屏寸滴疏劣辨舌剥拾填罩炉绳柜泡"
    "亭杆挨卵泄铸锻焊螺栓钉垫圈销键轴承套筒法兰盖座壳体箱阀泵管接头弹簧齿轮链皮带罩板支架底横梁柱撑筋肋孔槽"
    "牙纹倒角圆弧锥螺母垫片铆焊缝淬火调质渗碳氮镀锌喷漆涂装热处理硬度粗糙公差配合基准表面技术要求未注序号代图"
    "样名称数量材料重量单件总计备注比例设计制绘校对审核工艺标准化批准日期阶段标记共张第页版本修订更改文件签字"
    "处分区单位部门项目客户编号规格型号厚度直径长宽高外形尺寸视剖局放大"
    // Traditional forms of the drawing words, and Japanese forms.
    "圖號樣稱數量單總備註設計製繪校對審核藝標準批準日期階段記張第頁版本訂檔簽處區單專項規號厚徑長寬高視剖"
    "図番品質検承認尺度部材寸法処理仕様記事";

// Hangul syllables frequent in Korean text and drawing words (도면번호,
// 품명, 재질, 수량, 척도, 설계, 검도, 승인, 일자, 부품, 비고 …).
constexpr const char* kFrequentHangul =
    "이다는의에가을하고지기도리사자로수대서정면번호품명재질량척도설계검승인일부비시한그것있들나적어"
    "아니무전상주보거요해야라게구여내원우공제성동방장간관위경중화회생실물형치결과용소진연산업기술표준"
    "입력출작업단위규격두께직경길이폭높외형치수각조립도번호개정변경도면";

std::vector<char32_t> codePoints(const std::string& utf8);

const std::unordered_set<char32_t>& frequentHan() {
    static const auto cps = codePoints(kFrequentHan);
    static const std::unordered_set<char32_t> s(cps.begin(), cps.end());
    return s;
}
const std::unordered_set<char32_t>& frequentHangul() {
    static const auto cps = codePoints(kFrequentHangul);
    static const std::unordered_set<char32_t> s(cps.begin(), cps.end());
    return s;
}

enum class Family { Gbk, Big5, ShiftJis, Korean, Single };

Family familyOf(const std::string& page) {
    if (page == "GBK" || page == "CP936" || page == "GB18030") return Family::Gbk;
    if (page == "CP950" || page == "BIG5") return Family::Big5;
    if (page == "CP932" || page == "SHIFT_JIS") return Family::ShiftJis;
    if (page == "CP949" || page == "CP1361") return Family::Korean;
    return Family::Single;
}

// Bytes one character takes, judged from its first byte.
std::size_t charBytes(Family f, unsigned char lead) {
    if (lead < 0x80) return 1;
    switch (f) {
        case Family::Gbk: return lead == 0x80 ? 1 : 2;
        case Family::ShiftJis: return (lead >= 0x81 && lead <= 0x9F) || (lead >= 0xE0 && lead <= 0xFC) ? 2 : 1;
        case Family::Big5:
        case Family::Korean: return lead >= 0x81 && lead <= 0xFE ? 2 : 1;
        case Family::Single: return 1;
    }
    return 1;
}

// +1: the page's common zone (everyday characters and punctuation);
// 0: assigned but uncommon; -1: a zone ordinary text rarely reaches.
int zoneWeight(Family f, unsigned lead, unsigned trail) {
    switch (f) {
        case Family::Gbk:
            if (trail < 0xA1) return -1;                        // GBK extension, outside GB2312
            if (lead == 0xA1 || lead == 0xA3) return 1;         // punctuation, full-width forms
            if (lead == 0xA6) return 0;                         // Greek (Φ)
            if (lead >= 0xB0 && lead <= 0xD7) return 1;         // level-1 hanzi
            if (lead >= 0xD8 && lead <= 0xF7) return 0;         // level-2 hanzi
            return -1;                                          // kana, pinyin, box drawing
        case Family::Big5: {
            const unsigned code = lead << 8 | trail;
            if (lead >= 0xA1 && lead <= 0xA3) return 1;         // symbols, full-width forms
            if (code >= 0xA440 && code <= 0xC67E) return 1;     // frequent characters
            if (code >= 0xC940 && code <= 0xF9D5) return 0;     // less frequent characters
            return -1;
        }
        case Family::ShiftJis: {
            const unsigned code = lead << 8 | trail;
            if (lead >= 0x81 && lead <= 0x83) return 1;         // symbols, full-width, kana
            if (code >= 0x889F && code <= 0x9872) return 1;     // level-1 kanji
            if (code >= 0x989F && code <= 0xEAA4) return 0;     // level-2 kanji
            return -1;
        }
        case Family::Korean:
            if (trail < 0xA1) return -1;                        // extended syllables
            if (lead >= 0xA1 && lead <= 0xA3) return 1;         // symbols, full-width forms
            if (lead >= 0xB0 && lead <= 0xC8) return 1;         // Hangul syllables
            return 0;                                           // jamo, hanja, other symbols
        case Family::Single: return 0;
    }
    return 0;
}

bool isPrivateOrControl(char32_t cp) {
    return (cp >= 0x80 && cp <= 0x9F) || (cp >= 0xE000 && cp <= 0xF8FF) || cp == 0xFFFD;
}

bool isAsciiLetter(char32_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isAsciiAlnum(char32_t c) { return isAsciiLetter(c) || (c >= '0' && c <= '9'); }

bool isLatinLetter(char32_t c) {
    return (c >= 0xC0 && c <= 0x24F && c != 0xD7 && c != 0xF7);
}
bool isCyrillicOrGreekLetter(char32_t c) { return (c >= 0x400 && c <= 0x4FF) || (c >= 0x386 && c <= 0x3CE); }
bool isUpperCyrillicOrGreek(char32_t c) {
    return (c >= 0x400 && c <= 0x42F) || (c >= 0x386 && c <= 0x3AB) || ((c >= 0x460 && c <= 0x4FF) && c % 2 == 0);
}
// Signs drawings print on their own beside numbers: ° ± × Ø µ ² ³ ½ · § €.
bool isDrawingSign(char32_t c) {
    switch (c) {
        case 0xB0: case 0xB1: case 0xD7: case 0xD8: case 0xF8: case 0xB5: case 0xB2: case 0xB3:
        case 0xBD: case 0xBC: case 0xBE: case 0xB7: case 0xA7: case 0x20AC: case 0x2030: case 0x2116:
        case 0x2013: case 0x2014: case 0x2018: case 0x2019: case 0x201C: case 0x201D: case 0x2026:
        case 0x2022: case 0xAB: case 0xBB: case 0x3A6: case 0x3C6:
            return true;
        default:
            return false;
    }
}

std::vector<char32_t> codePoints(const std::string& utf8) {
    std::vector<char32_t> out;
    const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
    const std::size_t n = utf8.size();
    for (std::size_t i = 0; i < n;) {
        char32_t cp;
        std::size_t len;
        if (p[i] < 0x80) { cp = p[i]; len = 1; }
        else if (p[i] < 0xE0) { cp = p[i] & 0x1F; len = 2; }
        else if (p[i] < 0xF0) { cp = p[i] & 0x0F; len = 3; }
        else { cp = p[i] & 0x07; len = 4; }
        for (std::size_t k = 1; k < len && i + k < n; ++k) cp = (cp << 6) | (p[i + k] & 0x3F);
        out.push_back(cp);
        i += len;
    }
    return out;
}

// Single-byte pages: letters that form words score, runs of symbols cost.
long singleByteScore(const std::vector<char32_t>& cps) {
    long score = 0;
    const std::size_t n = cps.size();
    for (std::size_t i = 0; i < n;) {
        if (cps[i] < 0x80) {
            ++i;
            continue;
        }
        std::size_t j = i;
        while (j < n && cps[j] >= 0x80) ++j;
        const std::size_t run = j - i;
        const char32_t before = i > 0 ? cps[i - 1] : U' ', after = j < n ? cps[j] : U' ';
        const bool besideLetters = isAsciiLetter(before) || isAsciiLetter(after);
        bool allLatin = true, allCyrGreek = true, capitalInside = false;
        for (std::size_t k = i; k < j; ++k) {
            allLatin = allLatin && isLatinLetter(cps[k]);
            allCyrGreek = allCyrGreek && isCyrillicOrGreekLetter(cps[k]);
            if (k > i && isUpperCyrillicOrGreek(cps[k]) && !isUpperCyrillicOrGreek(cps[k - 1])) capitalInside = true;
        }
        long each;
        if (run == 1 && isDrawingSign(cps[i])) each = 1;                   // "Ø20", "45°"
        else if (allCyrGreek)                                              // a word of its own script,
            each = besideLetters || capitalInside ? -1 : run == 1 ? 0 : 1; // not glued to Latin letters
        else if (allLatin) each = run <= 2 && besideLetters ? 1 : -1;      // "Maßstab", "Pièce"
        else if (run == 1 && (isAsciiAlnum(before) || isAsciiAlnum(after) || before == ' ')) each = 0;
        else each = -1;
        score += each * static_cast<long>(run);
        i = j;
    }
    return score;
}

std::size_t nonAsciiBytes(std::string_view s) {
    return static_cast<std::size_t>(std::count_if(s.begin(), s.end(), [](char c) { return c & 0x80; }));
}

struct Verdict {
    long score = 0;
    std::size_t invalidLines = 0;
};

Verdict judge(const std::vector<std::string_view>& lines, const std::string& page) {
    Verdict v;
    CharsetConverter conv(page);
    if (!conv.ok()) {
        v.score = -1'000'000;
        v.invalidLines = lines.size();
        return v;
    }
    const Family f = familyOf(page);
    std::string utf8;
    for (auto line : lines) {
        utf8.clear();
        if (!conv.append(line, utf8, true)) {
            ++v.invalidLines;
            v.score -= 3 * static_cast<long>(nonAsciiBytes(line));
            continue;
        }
        const auto cps = codePoints(utf8);
        long lineScore = 0;
        for (char32_t cp : cps)
            if (isPrivateOrControl(cp)) lineScore -= 3;
        if (f == Family::Single) {
            v.score += lineScore + singleByteScore(cps);
            continue;
        }
        // Walk the raw characters beside the decoded ones; a page that maps
        // one character to several code points makes the walk give up.
        const auto* p = reinterpret_cast<const unsigned char*>(line.data());
        std::size_t at = 0, k = 0;
        bool aligned = true;
        while (at < line.size() && k < cps.size()) {
            const std::size_t len = std::min(charBytes(f, p[at]), line.size() - at);
            const char32_t cp = cps[k++];
            if (len == 2) {
                long w = zoneWeight(f, p[at], p[at + 1]);
                const bool frequent =
                    f == Family::Korean ? frequentHangul().count(cp) > 0 : frequentHan().count(cp) > 0;
                if (frequent) w += 1;
                lineScore += 2 * w;
            } else if (p[at] >= 0x80) {
                lineScore -= 1;  // a lone high byte: half-width katakana and the like
            }
            at += len;
        }
        if (at != line.size() || k != cps.size()) aligned = false;
        v.score += aligned ? lineScore : -static_cast<long>(nonAsciiBytes(line));
    }
    return v;
}

// Pages tried when the header names none or the bytes contradict it, most
// common first: the order breaks ties.
const char* const kCandidates[] = {"CP1252", "GBK", "CP950", "CP932", "CP949", "CP1251", "CP1250"};

}  // namespace

std::vector<std::string_view> nonAsciiLines(const char* data, std::size_t size, std::size_t maxBytes) {
    std::vector<std::string_view> out;
    std::unordered_set<std::string_view> seen;
    std::size_t taken = 0, i = 0;
    while (i < size && taken < maxBytes) {
        // Eight bytes at a time up to the next high byte.
        while (i + 8 <= size) {
            std::uint64_t w;
            std::memcpy(&w, data + i, 8);
            if (w & 0x8080808080808080ULL) break;
            i += 8;
        }
        while (i < size && !(static_cast<unsigned char>(data[i]) & 0x80)) ++i;
        if (i >= size) break;
        std::size_t start = i;
        while (start > 0 && data[start - 1] != '\n') --start;
        std::size_t end = i;
        while (end < size && data[end] != '\n') ++end;
        std::size_t stop = end;
        if (stop > start && data[stop - 1] == '\r') --stop;
        // A line of a group value is short; a longer one is cut to keep the
        // sample bounded, after an ASCII byte so no character is split.
        std::size_t len = stop - start;
        if (len > 1024) {
            len = 1024;
            while (len > 1 && (static_cast<unsigned char>(data[start + len - 1]) & 0x80)) --len;
        }
        std::string_view line(data + start, len);
        if (seen.insert(line).second) {
            out.push_back(line);
            taken += line.size();
        }
        i = end;
    }
    return out;
}

std::string guessCodePage(const std::vector<std::string_view>& lines, const std::string& declared) {
    if (lines.empty()) return declared.empty() ? "CP1252" : declared;
    Verdict mine;
    if (!declared.empty()) {
        mine = judge(lines, declared);
        // A declared double-byte page that reads every line stands: its
        // validity is strong evidence already. A single-byte page reads any
        // bytes, so it must also read them plausibly.
        if (mine.invalidLines == 0 && (familyOf(declared) != Family::Single || mine.score > 0)) return declared;
    }
    std::string best = declared.empty() ? "CP1252" : declared;
    long bestScore = declared.empty() ? 0 : mine.score;
    for (const char* page : kCandidates) {
        if (page == declared) continue;
        const Verdict v = judge(lines, page);
        if (v.score > bestScore) {
            best = page;
            bestScore = v.score;
        }
    }
    return best;
}

}  // namespace kovela::dxf
