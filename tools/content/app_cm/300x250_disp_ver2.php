<!DOCTYPE html>
<html lang="ko">
<head>
<meta charset="utf-8">
<title>펠모리아 초콜릿 소식</title>
<style>
  body { margin: 0; font-family: sans-serif; background: #fff6e9; color: #3b2314; }
  h1 { font-size: 22px; margin: 12px; }
  p { margin: 8px 12px; }
  a { color: #b0461b; }
</style>
</head>
<body>
<h1>달콤한 공장 소식</h1>
<p>오늘도 펠모리아 공장은 초콜릿을 굽고 있어요. 새 층을 열면 더 많은 조각이 쏟아집니다!</p>
<p>잠깐 쉬어 가며 다른 게임도 구경해 보세요.</p>
<p><a href="/prof/index_ver3.php">다른 게임 둘러보기</a></p>
<p><a href="../kakao/">친구에게 공장 자랑하기</a></p>
</body>
</html>
