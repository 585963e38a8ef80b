<!DOCTYPE html>
<html lang="ko">
<head>
<meta charset="utf-8">
<title>펠모리아 평가하기</title>
</head>
<body>
<h1>평가해 주세요</h1>
<p>이 쪽은 시험용 평가 페이지입니다. 마음속으로 별을 매겨 주세요.</p>
<p><a href="/prof/index_ver3.php">다른 게임 둘러보기</a></p>
</body>
</html>
